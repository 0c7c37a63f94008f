// A camera as plain numbers for the controllers' own tests: it logs every
// operation with its arguments and fails reads or writes on request.
#pragma once

#include <string>
#include <vector>

#include "object/CameraAccess.h"

namespace motiontest {

class CMemoryCamera final : public ICameraAccess {
public:
    using Log = std::vector<std::string>;

    bool bOrtho = false;
    float fDistance = 30.0f;
    float fHeight = 8.0f;
    float fSceneSize = 7.0f;
    Vec3 vEye{0.0f, 0.0f, 30.0f}, vTarget, vUp{0.0f, 1.0f, 0.0f};
    HRESULT hrRead = S_OK;
    HRESULT hrWrite = S_OK;
    Log log;

    bool Orthographic() override {
        log.push_back("Orthographic");
        return bOrtho;
    }
    HRESULT GetDistance(float* pf) override { return Read("GetDistance", fDistance, pf); }
    HRESULT SetDistance(float f) override { return Write("SetDistance " + std::to_string(f), fDistance, f); }
    HRESULT GetHeight(float* pf) override { return bOrtho ? Read("GetHeight", fHeight, pf) : E_FAIL; }
    HRESULT SetHeight(float f) override { return bOrtho ? Write("SetHeight " + std::to_string(f), fHeight, f) : E_FAIL; }
    float SceneSize() override {
        log.push_back("SceneSize");
        return fSceneSize;
    }
    HRESULT GetEye(Vec3* pv) override { return Read("GetEye", vEye, pv); }
    HRESULT GetTarget(Vec3* pv) override { return Read("GetTarget", vTarget, pv); }
    HRESULT GetUp(Vec3* pv) override { return Read("GetUp", vUp, pv); }
    HRESULT SetEye(const Vec3& v) override { return Write("SetEye", vEye, v); }
    HRESULT SetUp(const Vec3& v) override { return Write("SetUp", vUp, v); }

private:
    template <class T>
    HRESULT Read(const char* name, const T& value, T* p) {
        log.push_back(name);
        if (FAILED(hrRead)) return hrRead;
        *p = value;
        return S_OK;
    }
    template <class T>
    HRESULT Write(const std::string& entry, T& value, const T& v) {
        log.push_back(entry);
        if (SUCCEEDED(hrWrite)) value = v;
        return hrWrite;
    }
};

}  // namespace motiontest
