// Crosshair: creation, visibility, updates, the descriptor, the attribute
// order, the view size, and deletion at final release.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FrameFixture.h"

namespace {

using Floats = std::vector<float>;

// These are DWORDs so that they compare directly with the attribute keys of the fake host's
// elements and with the ids that AttributeOrder() casts back from recorded doubles.
constexpr DWORD kPosition = HOST_OVERLAY_ATTR_POSITION;
constexpr DWORD kScale = HOST_OVERLAY_ATTR_SCALE;
constexpr DWORD kColor = HOST_OVERLAY_ATTR_COLOR;
constexpr DWORD kColor2 = HOST_OVERLAY_ATTR_COLOR2;
constexpr DWORD kWidth = HOST_OVERLAY_ATTR_LINE_WIDTH;

const std::set<std::string> kOverlayCalls = {"CreateElement", "DeleteElement", "SetElementFloat", "SetElementFloats",
                                             "SetElementVisible", "GetGraphics"};

// The tolerance comes from each expected value, so large and small numbers are judged on their own
// scale. A size mismatch ends only this helper; the calling test carries on.
void ExpectFloatsNear(const Floats& expected, const Floats& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(expected[i], actual[i], vt::FloatTol(expected[i])) << "value " << i;
}

// The arms around the centre for an aspect a, as x0, y0, x1, y1.
std::vector<Floats> Arms(float a) {
    // Only the horizontal arms carry the aspect: each arm runs from 0.005 to 0.02 off the centre,
    // and with a = 0.75 the horizontal ones run from 0.00375 to 0.015. The order matters, because
    // the tests pair arm i with the i-th created element.
    return {{0, -0.02f, 0, -0.005f}, {0, 0.005f, 0, 0.02f}, {-0.02f * a, 0, -0.005f * a, 0}, {0.005f * a, 0, 0.02f * a, 0}};
}

// Fixture for a component that is already bound to the fake host. Tests change the crosshair
// through v, then check either the state left in host.Elements() or the calls recorded in
// host.Calls().
class Crosshair : public frame_test::BoundFrameTest {
protected:
    // The call record must be empty when this returns: some tests check it after their first
    // setter without clearing it.
    void SetUp() override {
        BoundFrameTest::SetUp();
        Bind();
    }
    // Element handles in order of creation.
    std::vector<DWORD> Elements() const {
        std::vector<DWORD> r;
        for (const auto& e : host.Elements()) r.push_back(e.first);
        return r;
    }
    // The attribute and element of every overlay call since the last ClearCalls,
    // written as "element:attribute" (visibility as "element:visible").
    std::vector<std::string> AttributeOrder() const {
        // Recorded arguments are doubles, so element and attribute are cast to DWORD before
        // printing; otherwise 3 would become "3.000000" and never equal what Attr() builds. Calls
        // of other methods, such as GetGraphics, are skipped.
        std::vector<std::string> r;
        for (const fake::Call& c : host.Calls()) {
            if (c.method == "SetElementFloat" || c.method == "SetElementFloats")
                r.push_back(std::to_string(static_cast<DWORD>(c.args[0])) + ":" + std::to_string(static_cast<DWORD>(c.args[1])));
            else if (c.method == "SetElementVisible")
                r.push_back(std::to_string(static_cast<DWORD>(c.args[0])) + ":visible");
        }
        return r;
    }
    // Attr and Visible build the expected entries, so their format has to stay identical to the
    // one in AttributeOrder().
    static std::string Attr(DWORD e, DWORD a) { return std::to_string(e) + ":" + std::to_string(a); }
    static std::string Visible(DWORD e) { return std::to_string(e) + ":visible"; }
    // Changes only what the fake reports. The component takes it up at its next SetCrosshairPos,
    // which is where it asks for the window size.
    void SetViewSize(LONG w, LONG h) {
        host.windowWidth = w;
        host.windowHeight = h;
    }
    // Checks the value each element holds now, not how often it was sent. It also insists on
    // exactly four elements, so an empty host cannot pass, and on the attribute having been set at
    // all.
    void ExpectEveryElement(DWORD dwAttribute, const Floats& values) {
        ASSERT_EQ(4u, host.Elements().size());
        for (const auto& e : host.Elements()) {
            SCOPED_TRACE(testing::Message() << "element " << e.first << ", attribute 0x" << std::hex << dwAttribute);
            auto it = e.second.attributes.find(dwAttribute);
            ASSERT_NE(e.second.attributes.end(), it);
            ExpectFloatsNear(values, it->second);
        }
    }
};

TEST_F(Crosshair, DefaultCreation) {
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    ASSERT_EQ(4u, host.Elements().size());
    // No SetCrosshairPos has run, so no view size has been read and the aspect is still 1.
    const std::vector<Floats> arms = Arms(1.0f);
    auto creates = host.Calls("CreateElement");
    ASSERT_EQ(4u, creates.size());
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // kind, 0, points, coordinates, the four floats, three zero words
        std::vector<double> expected = {0x1004, 0, 2, 2};
        for (float f : arms[i]) expected.push_back(f);
        // This brings the expected call to 11 words: four of header, four coordinates and three
        // zeros.
        expected.insert(expected.end(), {0, 0, 0});
        ASSERT_EQ(expected.size(), creates[i].args.size());
        for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(expected[k], creates[i].args[k], 1e-7) << "word " << k;
    }
    ExpectEveryElement(kColor, {1, 1, 1});
    ExpectEveryElement(kColor2, {1, 1, 1});
    ExpectEveryElement(kWidth, {2});
    // Creation centres the crosshair although the stored position is still (0, 0); that one is
    // sent only by a later update.
    ExpectEveryElement(kPosition, {0.5f, 0.5f});
    for (const auto& e : host.Elements()) {
        EXPECT_TRUE(e.second.visible);
        // Creation sends no scale; the first update after it does.
        EXPECT_EQ(0u, e.second.attributes.count(kScale));
        EXPECT_EQ(0x1004u, e.second.kind);
    }
    // Each element is set up in turn, then all are shown.
    const std::vector<DWORD> el = Elements();
    std::vector<std::string> order;
    // Visibility appears twice for each element, once during its own set-up and once in the
    // closing pass, which makes 5 * 4 + 4 = 24 entries.
    for (DWORD e : el) order.insert(order.end(), {Attr(e, kColor), Attr(e, kColor2), Attr(e, kWidth), Visible(e), Attr(e, kPosition)});
    for (DWORD e : el) order.push_back(Visible(e));
    EXPECT_EQ(order, AttributeOrder());
    // One graphics lookup serves all four elements.
    EXPECT_EQ(1u, host.Count("GetGraphics"));
    LONG bEnabled = 0;
    ASSERT_EQ(S_OK, v->GetCrosshairsEnabled(&bEnabled));
    EXPECT_EQ(1, bEnabled);
    ExpectOnlyBindingHeld();
}

TEST_F(Crosshair, ColourBytesAfterCreation) {
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    struct Case {
        DWORD dwColor;
        Floats rgb;
    };
    // Red sits in the lowest byte: 0x00336699 gives red 0x99 = 153 / 255 = 0.6, green 0x66 = 0.4
    // and blue 0x33 = 0.2.
    const Case cases[] = {
        {0x000000FFu, {1, 0, 0}},
        {0x0000FF00u, {0, 1, 0}},
        {0x00FF0000u, {0, 0, 1}},
        {0x00336699u, {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f}},
        {0xFF000000u, {0, 0, 0}},  // the top byte is not a colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.dwColor);
        // Clearing in every round leaves only the last case's calls for the order check after the
        // loop.
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->SetCrosshairColor(c.dwColor));
        ExpectEveryElement(kColor, c.rgb);
        ExpectEveryElement(kColor2, c.rgb);
        DWORD dwGot = 0;
        ASSERT_EQ(S_OK, v->GetCrosshairColor(&dwGot));
        // The value is read back whole, including the top byte that the colour sent to the host
        // leaves out.
        EXPECT_EQ(c.dwColor, dwGot);
    }
    // The update sends scale, position, colour twice, then the width, per element.
    std::vector<std::string> order;
    for (DWORD e : Elements()) order.insert(order.end(), {Attr(e, kScale), Attr(e, kPosition), Attr(e, kColor), Attr(e, kColor2), Attr(e, kWidth)});
    EXPECT_EQ(order, AttributeOrder());
    EXPECT_EQ(0u, host.Count("CreateElement"));
    ExpectOnlyBindingHeld();
}

TEST_F(Crosshair, LineWidthAfterCreation) {
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    ASSERT_EQ(S_OK, v->SetCrosshairLineWidth(5));
    ExpectEveryElement(kWidth, {5});
    // The width setter resends the complete set of attributes, so the scale, absent after
    // creation, now exists; it is (1, 1) because no view size has been read.
    ExpectEveryElement(kScale, {1, 1});
    ExpectEveryElement(kPosition, {0, 0});  // the stored position (0, 0) reaches the host
    ExpectOnlyBindingHeld();
}

TEST_F(Crosshair, PositionAndScaleFollowTheViewSize) {
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    struct Case {
        LONG w, h, x, y;
        Floats pos, scale;
    };
    // The position is x / w and y / h: 120 / 480 = 0.25 and 480 / 640 = 0.75. The scale stretches
    // the axis of the shorter side by longer / shorter, so 640 x 480 gives 4/3 in y and 480 x 640
    // gives 4/3 in x. A position on the far edge, 800 of 800, maps to 1.
    const Case cases[] = {
        {640, 480, 320, 240, {0.5f, 0.5f}, {1, 4.0f / 3.0f}},
        {480, 640, 120, 480, {0.25f, 0.75f}, {4.0f / 3.0f, 1}},
        {200, 200, 50, 150, {0.25f, 0.75f}, {1, 1}},
        {800, 200, 800, 0, {1, 0}, {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        SetViewSize(c.w, c.h);
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->SetCrosshairPos(c.x, c.y));
        EXPECT_EQ(1u, host.Count("GetWindowSize"));
        ExpectEveryElement(kPosition, c.pos);
        ExpectEveryElement(kScale, c.scale);
    }
    ExpectOnlyBindingHeld();
}

// A view reported as 0 wide or high keeps the last good size and aspect.
TEST_F(Crosshair, ZeroViewSizeIsIgnored) {
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    SetViewSize(640, 480);
    ASSERT_EQ(S_OK, v->SetCrosshairPos(320, 240));
    // One zero side is enough to discard the whole reported size. The new position is still taken
    // and divided by the last good size: 160 / 640 = 0.25 and 120 / 480 = 0.25.
    for (auto size : {std::pair<LONG, LONG>{0, 480}, {640, 0}, {0, 0}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        SetViewSize(size.first, size.second);
        ASSERT_EQ(S_OK, v->SetCrosshairPos(160, 120));
        ExpectEveryElement(kPosition, {0.25f, 0.25f});
        ExpectEveryElement(kScale, {1, 4.0f / 3.0f});
    }
    ExpectOnlyBindingHeld();
}

// Before creation the position is only stored; creation places the crosshair
// at the centre with the stored aspect, and the next update moves it.
TEST_F(Crosshair, PositionSetBeforeCreation) {
    // The size has to be set before SetCrosshairPos, since that call reads it and stores the
    // aspect used at creation.
    SetViewSize(640, 480);
    ASSERT_EQ(S_OK, v->SetCrosshairPos(100, 60));
    ASSERT_EQ(S_OK, v->SetCrosshairColor(0x000000FFu));
    ASSERT_EQ(S_OK, v->SetCrosshairLineWidth(3));
    // Only the position setter asks the host anything; colour and width are stored without a call.
    EXPECT_EQ(std::vector<std::string>{"GetWindowSize"}, host.Sequence());

    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    // 480 / 640 = 0.75, built into the points of the horizontal arms.
    const std::vector<Floats> arms = Arms(0.75f);
    ASSERT_EQ(4u, host.Elements().size());
    size_t i = 0;
    for (const auto& e : host.Elements()) ExpectFloatsNear(arms[i++], e.second.points);
    ExpectEveryElement(kPosition, {0.5f, 0.5f});
    ExpectEveryElement(kColor, {1, 0, 0});
    ExpectEveryElement(kWidth, {3});

    // Any setter triggers the full update, so changing the width also moves the crosshair to the
    // stored position: 100 / 640 = 0.15625 and 60 / 480 = 0.125.
    ASSERT_EQ(S_OK, v->SetCrosshairLineWidth(4));
    ExpectEveryElement(kPosition, {100.0f / 640.0f, 60.0f / 480.0f});
    ExpectEveryElement(kScale, {1, 4.0f / 3.0f});
    ExpectOnlyBindingHeld();
}

TEST_F(Crosshair, EnableDisableEnableCreatesOnce) {
    // Disabling before the first enable only stores the value.
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(0));
    EXPECT_TRUE(host.Calls().empty());

    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    host.ClearCalls();
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(0));
    std::vector<std::string> hide;
    // Hiding sends one visibility call per element and no other attribute.
    for (DWORD e : Elements()) hide.push_back(Visible(e));
    EXPECT_EQ(hide, AttributeOrder());
    for (const auto& e : host.Elements()) EXPECT_FALSE(e.second.visible);
    for (const fake::Call& c : host.Calls("SetElementVisible")) EXPECT_EQ(0.0, c.args[1]);

    // Any non-zero value shows them and is passed on as stored.
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(5));
    for (const auto& e : host.Elements()) EXPECT_TRUE(e.second.visible);
    EXPECT_EQ(5.0, host.Calls("SetElementVisible").back().args[1]);
    EXPECT_EQ(0u, host.Count("CreateElement"));
    EXPECT_EQ(4u, host.Elements().size());
    LONG bEnabled = 0;
    ASSERT_EQ(S_OK, v->GetCrosshairsEnabled(&bEnabled));
    EXPECT_EQ(5, bEnabled);
    ExpectOnlyBindingHeld();
}

TEST_F(Crosshair, FinalReleaseDeletesTheElements) {
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    // Hidden elements still exist in the host, so they have to be deleted too.
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(0));
    // Copied before the release, because the host's list is empty afterwards.
    const std::vector<DWORD> el = Elements();
    host.ClearCalls();
    listener = nullptr;
    utils = nullptr;
    v = nullptr;
    EXPECT_TRUE(host.Elements().empty());
    auto deletes = host.Calls("DeleteElement");
    ASSERT_EQ(el.size(), deletes.size());
    // Deletion follows the order of creation.
    for (size_t i = 0; i < el.size(); ++i) EXPECT_EQ(static_cast<double>(el[i]), deletes[i].args[0]);
}

// Being bound to a view is not enough to cause deletions; only created elements are deleted.
TEST_F(Crosshair, FinalReleaseWithoutCrosshairDeletesNothing) {
    listener = nullptr;
    utils = nullptr;
    v = nullptr;
    EXPECT_EQ(0u, host.Count("DeleteElement"));
}

TEST_F(Crosshair, FailedCreationIsRetriedByTheNextEnable) {
    // The host's own code must come back unchanged, not replaced by a general failure.
    const HRESULT kGraphicsFailure = static_cast<HRESULT>(0x80045678u);
    host.SetResult("GetGraphics", kGraphicsFailure);
    EXPECT_EQ(kGraphicsFailure, v->SetCrosshairsEnabled(1));
    EXPECT_EQ(0u, host.Count("CreateElement"));
    ExpectOnlyBindingHeld();
    // Not created: the setters only store.
    host.ClearCalls();
    // Stored while nothing exists, this colour is the one the successful retry creates the
    // elements with.
    ASSERT_EQ(S_OK, v->SetCrosshairColor(0x0000FF00u));
    EXPECT_TRUE(host.Calls().empty());

    host.SetResult("GetGraphics", S_OK);
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    EXPECT_EQ(4u, host.Elements().size());
    ExpectEveryElement(kColor, {0, 1, 0});
    ExpectOnlyBindingHeld();
}

TEST_F(Crosshair, WithoutAViewNothingIsCreated) {
    // Declared outside the block so that it outlives the component, whose release is checked
    // against it below.
    fake::FakeHost h;
    {
        auto o = vt::CreateVantor();
        EXPECT_EQ(E_FAIL, o->SetCrosshairsEnabled(1));
        EXPECT_EQ(S_OK, o->SetCrosshairPos(10, 10));
        EXPECT_EQ(S_OK, o->SetCrosshairLineWidth(4));
        LONG bEnabled = 0;
        ASSERT_EQ(S_OK, o->GetCrosshairsEnabled(&bEnabled));
        // The enable failed, yet its value was stored.
        EXPECT_EQ(1, bEnabled);
        // Bound later, the next enable creates.
        ASSERT_EQ(S_OK, o->SetView3DObjectInterface(h.View()));
        ASSERT_EQ(S_OK, o->SetCrosshairsEnabled(1));
        EXPECT_EQ(4u, h.Elements().size());
    }
    EXPECT_TRUE(h.Elements().empty());
    EXPECT_EQ(0, h.LiveReferences());
}

TEST_F(Crosshair, ArmsTheHostRefusesAreLeftOut) {
    // Every CreateElement fails, but the component still tries all four arms, reports success and
    // sends no attributes for the arms it did not get.
    host.SetResult("CreateElement", E_FAIL);
    EXPECT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    EXPECT_EQ(4u, host.Count("CreateElement"));
    EXPECT_TRUE(AttributeOrder().empty());
    ExpectOnlyBindingHeld();
}

// An overlay that can no longer be reached: the visibility switch reports it,
// the setters do not, and final release leaves the elements alone.
TEST_F(Crosshair, OverlayLostAfterCreation) {
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    // The interface goes missing only after creation, so the four elements exist and are still
    // there at the end.
    host.SetMissing("IHostOverlay");
    host.ClearCalls();
    EXPECT_EQ(E_NOINTERFACE, v->SetCrosshairsEnabled(0));
    EXPECT_EQ(S_OK, v->SetCrosshairColor(0x000000FFu));
    EXPECT_EQ(S_OK, v->SetCrosshairLineWidth(1));
    EXPECT_EQ(S_OK, v->SetCrosshairPos(5, 5));
    EXPECT_TRUE(AttributeOrder().empty());
    ExpectOnlyBindingHeld();
    listener = nullptr;
    utils = nullptr;
    v = nullptr;
    EXPECT_EQ(0u, host.Count("DeleteElement"));
    EXPECT_EQ(4u, host.Elements().size());
}

}  // namespace
