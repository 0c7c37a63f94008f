// Class factory, module lock count and the class-object export.
#include <gtest/gtest.h>

#include "ovix/OvixComCreate.h"
#include "support/TestUtil.h"

namespace {
// An ID the library does not serve by itself, so it stands for an unknown class until a test maps
// it.
const GUID kOtherClass = {0x12345678, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
}

TEST(ClassObject, NullPointerAndUnknownClass) {
    EXPECT_EQ(E_POINTER, DllGetClassObject(CLSID_Vantor, IID_IClassFactory, nullptr));
    // The pointer starts as a non-null dummy, so the null found afterwards proves that the failing
    // call cleared it. It is set again before the next call for the same reason.
    void* pv = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, DllGetClassObject(kOtherClass, IID_IClassFactory, &pv));
    EXPECT_EQ(nullptr, pv);
    pv = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, DllGetClassObject(CLSID_Vantor, IID_IVantor2, &pv));
    EXPECT_EQ(nullptr, pv);
}

TEST(ClassObject, MappedGuidGivesTheVantorFactory) {
    OvixSetReferenceMapping(&kOtherClass, &CLSID_Vantor);
    ComPtr<IClassFactory> mapped, direct;
    EXPECT_EQ(S_OK, DllGetClassObject(kOtherClass, IID_IClassFactory, reinterpret_cast<void**>(&mapped)));
    EXPECT_EQ(S_OK, DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&direct)));
    // The mapping is removed before the assertions, so a failure that ends the test cannot leave
    // it behind for the unknown-class test.
    OvixSetReferenceMapping(&kOtherClass, nullptr);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(direct.Get(), mapped.Get());
}

TEST(ClassFactory, CreateInstanceArguments) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IVantor2, nullptr));
    void* pv = reinterpret_cast<void*>(0x1);
    // The factory's own interface is not one of the created object's, so asking a new object for
    // it fails.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IClassFactory, &pv));
    EXPECT_EQ(nullptr, pv);
    ComPtr<IVantor3> v3;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IVantor3, reinterpret_cast<void**>(&v3)));
    EXPECT_TRUE(v3);
}

// Raw pointers are used so that each Release happens at a chosen step. The first check needs a
// count of zero, so earlier tests in this process must have released everything.
TEST(ClassFactory, CanUnloadFollowsObjectsFactoryReferencesAndLocks) {
    EXPECT_EQ(S_OK, DllCanUnloadNow());
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());  // an outside reference to the factory

    IVantor2* v = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&v)));
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    factory->Release();
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());  // the object and the lock

    v->Release();
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());  // the lock
    // The earlier factory pointer was released, so a new one is fetched to take back the lock. It
    // counts as a reference itself, which is why the library still cannot unload right after the
    // unlock.
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    factory->Release();
    EXPECT_EQ(S_OK, DllCanUnloadNow());
}
