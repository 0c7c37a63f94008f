// Test rig of the OpenSceneGraph host: a viewer over a scene, the host made
// over it and a Vantor object bound to the host as an application would.
#pragma once

#include <gtest/gtest.h>

#include <osg/Image>
#include <osgViewer/Viewer>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "vantor/ComPtr.h"
#include "osg/OsgHost.h"
#include "osg/OsgRateSink.h"
#include "osg/OsgScene.h"
#include "vantor/vantor.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace ot {

inline bool MatrixFinite(const osg::Matrixd& m) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.ptr()[i])) return false;
    return true;
}

class CRig {
public:
    // bWindow: a window on the X display (Mesa's llvmpipe under Xvfb), rendered
    // single-buffered so the frame can be read back; else no graphics context.
    CRig(osg::Node* pScene, int w, int h, bool bWindow) {
        viewer = new osgViewer::Viewer;
        viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
        osg::Camera* cam = viewer->getCamera();
        cam->setClearColor(osg::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        if (bWindow) {
            osg::ref_ptr<osg::GraphicsContext::Traits> t = new osg::GraphicsContext::Traits;
            t->readDISPLAY();
            t->setUndefinedScreenDetailsToDefaultScreen();
            t->x = 0;
            t->y = 0;
            t->width = w;
            t->height = h;
            t->windowDecoration = false;
            t->doubleBuffer = false;
            t->red = t->green = t->blue = 8;
            t->depth = 24;
            gc = osg::GraphicsContext::createGraphicsContext(t.get());
            if (!gc) return;
            cam->setGraphicsContext(gc.get());
            cam->setViewport(0, 0, w, h);
            cam->setDrawBuffer(GL_FRONT);
            cam->setReadBuffer(GL_FRONT);
        }
        viewer->setSceneData(pScene);
        if (bWindow) viewer->realize();
        host = std::make_unique<osghost::COsgHost>(viewer.get());
        if (!bWindow) (void)host->SetWindowSize(w, h);
        host->SceneChanged();
        host->SetFrameObserver([this] { CheckCamera(); });
        ComPtr<IClassFactory> factory;
        if (FAILED(DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return;
        if (FAILED(factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&v)))) return;
        (void)v.As(v3);
        (void)v.As(utils);
        (void)v.As(terrain);
        (void)v.As(collision);
        ok = v3 && utils && terrain && collision && SUCCEEDED(v->SetView3DObjectInterface(host->View())) &&
             SUCCEEDED(utils->RegisterInterestInTimer(&sink));
        (void)v->SetInterpolateCameraEnabled(0);
    }

    ~CRig() { Release(); }

    // Drops the component; the host's references must all be back then.
    void Release() {
        if (utils) (void)utils->UnregisterInterestInTimer(&sink);
        collision.Reset();
        terrain.Reset();
        utils.Reset();
        v3.Reset();
        v.Reset();
    }

    // Counts every frame at which the OSG camera held a non-finite value.
    void CheckCamera() {
        const osg::Camera* cam = viewer->getCamera();
        if (!MatrixFinite(cam->getViewMatrix()) || !MatrixFinite(cam->getProjectionMatrix())) ++nNonFinite;
    }

    // Renders a frame through the host.
    void Frame() { host->Frame(); }

    // The last frame, RGB rows from the top of the view.
    std::vector<uint8_t> ReadPixels() {
        const int w = host->Width(), h = host->Height();
        std::vector<uint8_t> out(size_t(w) * h * 3);
        if (!gc || !gc->makeCurrent()) return out;
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->readPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE);
        gc->releaseContext();
        for (int y = 0; y < h; ++y) std::copy(image->data(0, h - 1 - y), image->data(0, h - 1 - y) + size_t(w) * 3, &out[size_t(y) * w * 3]);
        return out;
    }

    osg::ref_ptr<osg::GraphicsContext> gc;
    osg::ref_ptr<osgViewer::Viewer> viewer;
    std::unique_ptr<osghost::COsgHost> host;
    ComPtr<IVantor2> v;
    ComPtr<IVantor3> v3;
    ComPtr<INavUtils> utils;
    ComPtr<INavTerrain> terrain;
    ComPtr<INavCollision> collision;
    osghost::CRateSink sink;
    bool ok = false;
    int nNonFinite = 0;
};

// Every host reference handed out came back, none twice.
inline void ExpectAllReleased(const osghost::COsgHost& host) {
    EXPECT_EQ(0, host.LiveReferences());
    EXPECT_EQ(0, host.OverReleases());
    EXPECT_EQ(0, host.LiveSnapshots());
}

}  // namespace ot
