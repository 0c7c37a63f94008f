// The view's frames: the HUD with the overlay and the band, rendering, the listeners' calls.
#include "osg/OsgHostObjects.h"

namespace osghost {

// ---- view: frames, HUD and band ---------------------------------------------------------

void CHostView::BuildHud() {
    m_hud = new osg::Camera;
    // An absolute frame keeps the scene camera's matrices from moving the HUD.
    m_hud->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    m_hud->setProjectionMatrix(osg::Matrixd::ortho2D(0.0, 1.0, 1.0, 0.0));  // view fractions, y down
    m_hud->setViewMatrix(osg::Matrixd::identity());
    // The HUD clears nothing, as it is drawn after the scene and has to leave the scene's pixels
    // in place.
    m_hud->setClearMask(0);
    m_hud->setRenderOrder(osg::Camera::POST_RENDER);
    // Mouse events must keep going to the scene camera, not to this one lying over it.
    m_hud->setAllowEventFocus(false);
    m_hud->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    m_hud->setGraphicsContext(m_view->getCamera()->getGraphicsContext());
    m_hud->setViewport(0, 0, Width(), Height());
    osg::StateSet* ss = m_hud->getOrCreateStateSet();
    // PROTECTED stops an override set further up from turning lighting back on; the same holds for
    // the depth test below.
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);

    m_overlayGroup = new osg::Group;
    // Lines go in bin 1 and the band in bin 2. Bins are drawn in ascending order, so the band also
    // inverts the overlay lines beneath it.
    m_overlayGroup->getOrCreateStateSet()->setRenderBinDetails(1, "RenderBin");
    m_hud->addChild(m_overlayGroup.get());

    // The band: a view-sized quad showing the pixel window, inverting the frame where it is set.
    m_hBand = PlatformCreatePixelWindow(Width(), Height());
    m_bandImage = new osg::Image;
    m_bandImage->setDataVariance(osg::Object::DYNAMIC);
    osg::ref_ptr<osg::Texture2D> tex = new osg::Texture2D(m_bandImage.get());
    // Window and view have the same size, so nearest filtering shows each window pixel as it is,
    // without blending neighbours. Keeping OSG from resizing to a power of two serves the same
    // end.
    tex->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    tex->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    tex->setResizeNonPowerOfTwoHint(false);
    tex->setUseHardwareMipMapGeneration(false);
    tex->setInternalFormat(GL_RGB8);
    osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->push_back({0, 0, 0});
    v->push_back({1, 0, 0});
    v->push_back({1, 1, 0});
    v->push_back({0, 1, 0});
    // Row 0 of the window is its top row: texture t = 0 at the top of the view.
    osg::ref_ptr<osg::Vec2Array> tc = new osg::Vec2Array;
    tc->push_back({0, 0});
    tc->push_back({1, 0});
    tc->push_back({1, 1});
    tc->push_back({0, 1});
    osg::ref_ptr<osg::Vec4Array> white = new osg::Vec4Array;
    white->push_back({1, 1, 1, 1});
    quad->setVertexArray(v.get());
    quad->setTexCoordArray(0, tc.get());
    quad->setColorArray(white.get(), osg::Array::BIND_OVERALL);
    quad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    quad->setUseDisplayList(false);
    m_bandGeode = new osg::Geode;
    m_bandGeode->addDrawable(quad.get());
    m_bandGeode->setCullingActive(false);
    osg::StateSet* bs = m_bandGeode->getOrCreateStateSet();
    // The texture colour is the source of the blend below: over a frame value of 0.25, white gives
    // 0.75 and black leaves 0.25.
    bs->setTextureAttributeAndModes(0, tex.get(), osg::StateAttribute::ON);
    // result = src * (1 - dst) + dst * (1 - src): white inverts, black keeps.
    bs->setAttributeAndModes(new osg::BlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR), osg::StateAttribute::ON);
    bs->setRenderBinDetails(2, "RenderBin");
    // Hidden until UpdateBand finds a pixel that is set.
    m_bandGeode->setNodeMask(0);
    m_hud->addChild(m_bandGeode.get());
    // The false keeps the slave from taking the master's scene data, so it draws just its own
    // children.
    m_view->addSlave(m_hud.get(), false);
}

void CHostView::UpdateBand() {
    if (!m_hBand) return;
    const LONG w = Width(), h = Height();
    LONG bw = 0, bh = 0;
    DWORD* px = PlatformGetWindowPixels(m_hBand, &bw, &bh);
    // The pixels are fetched again after a resize, because the old pointer and size no longer
    // describe the window. If the resize fails, the old pixels are used and the quad stretches
    // them over the view.
    if (px && (bw != w || bh != h) && PlatformResizeWindow(m_hBand, w, h)) px = PlatformGetWindowPixels(m_hBand, &bw, &bh);
    if (!px) return;
    const size_t n = static_cast<size_t>(bw) * static_cast<size_t>(bh);
    // The top byte is masked off, so 0xFF000000 counts as black and does not show the band.
    const bool bShown = std::any_of(px, px + n, [](DWORD c) { return (c & 0xFFFFFFu) != 0; });
    m_bandGeode->setNodeMask(bShown ? ~0u : 0u);
    if (!bShown) return;
    // COLORREF bytes in memory are R, G, B, 0.
    if (m_bandImage->data() != reinterpret_cast<unsigned char*>(px) || m_bandImage->s() != bw || m_bandImage->t() != bh)
        m_bandImage->setImage(bw, bh, 1, GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE, reinterpret_cast<unsigned char*>(px),
                              osg::Image::NO_DELETE);
    else
        m_bandImage->dirty();
}

void CHostView::UpdateHud() {
    m_hud->setViewport(0, 0, Width(), Height());
    // The viewport follows the window each frame, but the lines are rebuilt only after a change,
    // so code that alters an element has to set m_bOverlayDirty.
    if (!m_bOverlayDirty) return;
    m_bOverlayDirty = false;
    m_overlayGroup->removeChildren(0, m_overlayGroup->getNumChildren());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setCullingActive(false);
    for (const OverlayRecord& e : m_elements) {
        if (!e.bVisible) continue;
        // Points lie one after another in a flat array. nCoordinates must be at least 2, since
        // p[0] and p[1] are both read; further coordinates are skipped.
        const size_t nPoints = e.points.size() / e.nCoordinates;
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
        for (size_t i = 0; i < nPoints; ++i) {
            const float* p = &e.points[i * e.nCoordinates];
            // Position 0.5, scale 0.1 and a point at 2 give 0.7 of the view's width.
            const float x = e.pos[0] + p[0] * e.scale[0], y = e.pos[1] + p[1] * e.scale[1];
            // A point that is not finite is left out, and the line then joins its neighbours
            // directly.
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            v->push_back({x, y, 0.0f});
        }
        if (v->size() < 2) continue;
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
        c->push_back({e.color[0], e.color[1], e.color[2], 1.0f});
        g->setVertexArray(v.get());
        g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
        g->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(v->size())));
        // NaN and infinity become 1, and other widths are held between 1 and 32.
        const float fWidth = std::isfinite(e.fWidth) ? std::min(std::max(e.fWidth, 1.0f), 32.0f) : 1.0f;
        g->getOrCreateStateSet()->setAttributeAndModes(new osg::LineWidth(fWidth));
        geode->addDrawable(g.get());
    }
    m_overlayGroup->addChild(geode.get());
}

void CHostView::Frame() {
    // A call made while a frame is running, for instance by a listener, is only noted. Without
    // this the frame would call itself again.
    if (m_bInFrame) {
        m_bRedrawAsked = true;
        return;
    }
    m_bInFrame = true;
    (void)Pose();
    // The pose is read first, so a camera moved by a manipulator is taken over and not
    // overwritten. Both steps come before rendering, so this frame already uses the result.
    WriteCamera();  // the aspect and depth range of this frame
    if (m_hud) {
        UpdateHud();
        UpdateBand();
    }
    osg::Timer* timer = osg::Timer::instance();
    const osg::Timer_t start = timer->tick();
    if (m_frameFunction) m_frameFunction();
    const double dDuration = timer->delta_s(start, timer->tick());
    ++m_nFrames;
    const osg::FrameStamp* stamp = m_view ? m_view->getFrameStamp() : nullptr;
    const double dStamp = stamp ? stamp->getReferenceTime() : timer->time_s();
    const double dGap = dStamp - m_dLastStamp;
    // Stamps 2.000 and 2.016 give 0.016 s. After a pause of 3 s, a frame that took 0.005 s gives
    // 0.005. The first frame also uses its own duration, since m_dLastStamp starts negative, and
    // the lower limit keeps the time above zero.
    m_dFrameTime = (m_dLastStamp >= 0.0 && dGap > 0.0 && dGap <= kMaxFrameGap) ? dGap : std::max(dDuration, 1e-4);
    m_dLastStamp = dStamp;
    // The frame has painted over the band; the component draws it again at FrameEnd.
    if (m_hBand) {
        // The clearing has to come before the listeners run; after them it would wipe the band
        // they have just drawn for the next frame.
        LONG bw = 0, bh = 0;
        if (DWORD* px = PlatformGetWindowPixels(m_hBand, &bw, &bh)) std::fill(px, px + static_cast<size_t>(bw) * bh, 0u);
    }
    (void)refhost::CallFrameListeners(m_listeners);
    if (m_observer) m_observer();
    // The flag stays set while listeners and observer run, so a redraw they ask for becomes a
    // request below and not a nested frame.
    m_bInFrame = false;
    // A redraw asked for during the frame comes from the application's loop.
    if (m_bRedrawAsked && m_view) m_view->requestRedraw();
    m_bRedrawAsked = false;
}

}  // namespace osghost
