// An overlay and a camera projection as plain values for the frame
// controllers' own tests: the overlay keeps its elements' attributes, logs
// every operation with its arguments and fails on request.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "object/OverlayAccess.h"
#include "object/ProjectionAccess.h"
#include "motion/MemoryView.h"

namespace frametest {

class CMemoryOverlay final : public IOverlayAccess {
public:
    struct Element {
        std::vector<float> points;
        std::map<DWORD, std::vector<float>> attributes;
        bool bVisible = false;
    };
    using Log = std::vector<std::string>;

    HRESULT hrOverlay = S_OK;   // OpenOverlay's answer
    HRESULT hrGraphics = S_OK;  // OpenGraphics's answer
    int iRefuseCreate = -1;     // the CreateElement call (from 0) that fails
    std::map<DWORD, Element> elements;
    Log log;

    HRESULT OpenOverlay() override {
        log.push_back("OpenOverlay");
        return hrOverlay;
    }
    HRESULT OpenGraphics() override {
        log.push_back("OpenGraphics");
        return FAILED(hrOverlay) ? hrOverlay : hrGraphics;
    }
    HRESULT CreateElement(const HostOverlayElementDesc& desc, DWORD* pdwElement) override {
        log.push_back("CreateElement " + std::to_string(desc.nPoints));
        if (m_nCreated++ == iRefuseCreate) return E_FAIL;
        const DWORD id = m_dwNext++;
        elements[id].points.assign(desc.pPoints, desc.pPoints + desc.nPoints * desc.nCoordinates);
        *pdwElement = id;
        return S_OK;
    }
    HRESULT DeleteElement(DWORD dwElement) override {
        log.push_back("DeleteElement " + std::to_string(dwElement));
        return elements.erase(dwElement) ? S_OK : E_INVALIDARG;
    }
    HRESULT SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) override {
        return SetElementFloats(dwElement, dwAttribute, 1, &fValue);
    }
    HRESULT SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues) override {
        std::ostringstream s;
        s << "Set " << dwElement << ' ' << std::hex << dwAttribute;
        log.push_back(s.str());
        auto it = elements.find(dwElement);
        if (it == elements.end()) return E_INVALIDARG;
        it->second.attributes[dwAttribute].assign(pValues, pValues + nCount);
        return S_OK;
    }
    HRESULT SetElementVisible(DWORD dwElement, LONG bVisible) override {
        log.push_back("Visible " + std::to_string(dwElement) + ' ' + std::to_string(bVisible));
        auto it = elements.find(dwElement);
        if (it == elements.end()) return E_INVALIDARG;
        it->second.bVisible = bVisible != 0;
        return S_OK;
    }
    std::vector<DWORD> Visible() const {
        std::vector<DWORD> ids;
        for (const auto& e : elements)
            if (e.second.bVisible) ids.push_back(e.first);
        return ids;
    }
    const std::vector<float>& Attribute(DWORD id, DWORD attr) { return elements[id].attributes[attr]; }
    // How many log entries begin with prefix.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& e : log) n += e.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

private:
    DWORD m_dwNext = 1;
    int m_nCreated = 0;
};

// A camera looking down -z from vEye (the identity view matrix), perspective
// with a 90 degree field of view unless set otherwise.
class CMemoryProjection final : public IProjectionAccess {
public:
    ViewProjection view;
    Vec3 vTarget;
    HRESULT hrTarget = S_OK;
    HRESULT hrProjection = S_OK;
    int nReads = 0;

    CMemoryProjection() {
        for (int i = 0; i < 4; ++i) view.afMatrix[5 * i] = 1.0f;
        view.vEye = Vec3(0.0f, 0.0f, 10.0f);
        view.fFovOrHeight = 90.0f;
    }
    HRESULT GetTarget(Vec3* pv) override {
        ++nReads;
        if (FAILED(hrTarget)) return hrTarget;
        *pv = vTarget;
        return S_OK;
    }
    HRESULT GetProjection(ViewProjection* p) override {
        ++nReads;
        if (FAILED(hrProjection)) return hrProjection;
        *p = view;
        return S_OK;
    }
};

// The view's window for these tests: 400 by 200 pixels.
class CMemoryWindow final {
public:
    motiontest::CMemoryView view;
    CMemoryWindow() {
        view.lWidth = 400;
        view.lHeight = 200;
    }
};

}  // namespace frametest
