#include <gtest/gtest.h>

#include "object/ComPtr.h"
#include "vantor/vantor.h"

TEST(Smoke, CreatesObjectThroughFactory) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    ComPtr<IVantor2> v;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&v)));
    LONG b = 7;
    EXPECT_EQ(S_OK, v->GetNavYawEnabled(&b));
    EXPECT_EQ(1, b);
}
