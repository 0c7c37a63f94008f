/*
 * Tests for the tick count and the thread timers, driven by a manual clock so that periods pass
 * without real waiting. PlatformAdvanceClock moves the tick count until a timer is due,
 * PeekMessage then yields its WM_TIMER message, and DispatchMessage calls the timer's procedure.
 * The procedures record into thread-local state, which the tests read after pumping. The fixture
 * sets the clock before a timer is started and afterwards kills what the test left, checks that
 * the thread has no timers and turns the manual clock off.
 */
#include <gtest/gtest.h>
#include <time.h>

#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "AllocationHook.h"
#include "vantor_platform.h"

namespace {

constexpr DWORD kStart = 5000;

// One call of a timer procedure. The fields stand in parameter order because RecordProc fills them
// by position.
struct Call {
    HWND hWnd;
    UINT uMsg;
    UINT_PTR id;
    DWORD dwTime;
};

// Per thread, so that a timer delivered on the wrong thread shows up as missing.
thread_local std::vector<Call> t_calls;
// Optional hook that runs inside the procedure, so a test can call SetTimer or KillTimer while a
// message is being dispatched. A worker thread starts with an empty one of its own.
thread_local std::function<void(UINT_PTR)> t_onCall;

// Records before it runs the hook, so the call is kept whatever the hook does to the timer.
void CALLBACK RecordProc(HWND hWnd, UINT uMsg, UINT_PTR id, DWORD dwTime) {
    t_calls.push_back({hWnd, uMsg, id, dwTime});
    if (t_onCall) t_onCall(id);
}

// Same recording under a different address, so lParam can show which of the two procedures a timer
// carries.
void CALLBACK OtherProc(HWND hWnd, UINT uMsg, UINT_PTR id, DWORD dwTime) { RecordProc(hWnd, uMsg, id, dwTime); }

// Runs the message loop until no timer is due; returns the identifiers called, in order.
std::vector<UINT_PTR> Pump() {
    // Cleared on entry only: the calls of this pump stay readable after the return, for tests that
    // check dwTime or the window.
    t_calls.clear();
    MSG msg;
    // On a manual clock a fired timer is not due again until the clock is advanced, so the loop
    // ends by itself. The limit of 100 turns a timer that stays due into a failed comparison
    // instead of a hang.
    for (int i = 0; i < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&msg);
    std::vector<UINT_PTR> ids;
    for (const Call& c : t_calls) ids.push_back(c.id);
    return ids;
}

using Ids = std::vector<UINT_PTR>;

// Milliseconds cut to 32 bits, so they wrap as a tick count does: 4294968 s gives 4294968000 ms,
// which becomes 704. The product is formed in 64 bits first to make that cut exact.
DWORD MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

class TimerTest : public ::testing::Test {
protected:
    // The thread-local state outlives the fixture object, so leftovers of an earlier test must be
    // cleared here.
    void SetUp() override {
        PlatformSetManualClock(TRUE, kStart);
        t_calls.clear();
        t_onCall = nullptr;
    }
    void TearDown() override {
        // The hook captures locals of the test body by reference, and those are gone by now.
        t_onCall = nullptr;
        // The result is ignored because a test may already have killed some of these. The count
        // below then catches a timer that was never put in m_started.
        for (UINT_PTR id : m_started) KillTimer(nullptr, id);
        EXPECT_EQ(0u, PlatformGetThreadTimerCount());
        PlatformSetManualClock(FALSE, 0);
    }
    // Uses EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns
    // a value.
    UINT_PTR Start(UINT uElapse, TIMERPROC pProc = &RecordProc) {
        const UINT_PTR id = SetTimer(nullptr, 0, uElapse, pProc);
        EXPECT_NE(0u, id);
        m_started.push_back(id);
        return id;
    }
    // Tests that call SetTimer directly add a new identifier here themselves. Replacing a live
    // timer keeps its identifier, so that needs no second entry.
    std::vector<UINT_PTR> m_started;
};

TEST(ManualClock, ReturnsTheSetTimeAndAdvances) {
    PlatformSetManualClock(TRUE, 1000);
    EXPECT_EQ(TRUE, PlatformIsManualClock());
    EXPECT_EQ(1000u, GetTickCount());
    // Read twice to show that a manual clock stands still between advances.
    EXPECT_EQ(1000u, GetTickCount());
    PlatformAdvanceClock(25);
    EXPECT_EQ(1025u, GetTickCount());
    // Setting the time again may also move it backwards.
    PlatformSetManualClock(TRUE, 7);
    EXPECT_EQ(7u, GetTickCount());
    PlatformSetManualClock(FALSE, 0);
}

TEST(ManualClock, AdvanceWrapsAt2To32) {
    PlatformSetManualClock(TRUE, 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which the low 32 bits are 0x10.
    PlatformAdvanceClock(0x20);
    EXPECT_EQ(0x10u, GetTickCount());
    // Adding 2^32 - 1 is the same as stepping back by one, from 0x10 to 0x0F.
    PlatformAdvanceClock(0xFFFFFFFFu);
    EXPECT_EQ(0x0Fu, GetTickCount());
    PlatformSetManualClock(FALSE, 0);
}

TEST(ManualClock, OffGivesMonotonicMillisecondsAndIgnoresAdvance) {
    PlatformSetManualClock(TRUE, 3);
    // With the manual clock off the time argument has no effect: the tick count must lie between
    // two readings of the monotonic clock.
    PlatformSetManualClock(FALSE, 12345);
    EXPECT_EQ(FALSE, PlatformIsManualClock());
    const DWORD before = MonotonicMs();
    // Large enough that, if it were applied, the tick count would land far outside the two
    // readings.
    PlatformAdvanceClock(0x40000000u);
    const DWORD now = GetTickCount();
    const DWORD after = MonotonicMs();
    // Wrap-safe: now lies in [before, after].
    EXPECT_LE(static_cast<DWORD>(now - before), static_cast<DWORD>(after - before));
}

TEST_F(TimerTest, FiresEachPeriodThroughTheMessageLoop) {
    const UINT_PTR id = Start(20);
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    // A new timer is not due at once; its first message comes a full period after SetTimer.
    EXPECT_EQ(Ids{}, Pump());
    PlatformAdvanceClock(19);
    EXPECT_EQ(Ids{}, Pump());
    PlatformAdvanceClock(1);
    EXPECT_EQ(Ids{id}, Pump());
    ASSERT_EQ(1u, t_calls.size());
    EXPECT_EQ(nullptr, t_calls[0].hWnd);
    EXPECT_EQ(WM_TIMER, t_calls[0].uMsg);
    // Due at exactly 5000 + 20, not one tick later.
    EXPECT_EQ(kStart + 20, t_calls[0].dwTime);
    PlatformAdvanceClock(19);
    EXPECT_EQ(Ids{}, Pump());
    PlatformAdvanceClock(1);
    EXPECT_EQ(Ids{id}, Pump());
}

TEST_F(TimerTest, PeekMessageGivesTheTimerMessageAndNoRemoveKeepsIt) {
    const UINT_PTR id = Start(20);
    PlatformAdvanceClock(20);
    // Peeks twice, since a peek that does not remove must leave the timer due and the message
    // unchanged.
    for (int i = 0; i < 2; ++i) {
        MSG msg{};
        ASSERT_EQ(TRUE, PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(nullptr, msg.hwnd);
        EXPECT_EQ(WM_TIMER, msg.message);
        EXPECT_EQ(id, msg.wParam);
        EXPECT_EQ(reinterpret_cast<LPARAM>(&RecordProc), msg.lParam);
        EXPECT_EQ(kStart + 20, msg.time);
    }
    MSG msg{};
    ASSERT_EQ(TRUE, PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(id, msg.wParam);
    // Taking the message starts the next period, so nothing more is due at the same tick.
    EXPECT_EQ(FALSE, PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // Retrieving a message calls nothing; the procedure runs only in DispatchMessage.
    EXPECT_TRUE(t_calls.empty());
    EXPECT_EQ(0, DispatchMessage(&msg));
    EXPECT_EQ(1u, t_calls.size());
}

TEST_F(TimerTest, NoBacklogAndNextPeriodCountsFromFiring) {
    const UINT_PTR id = Start(20);
    // 1000 ms covers fifty periods of 20 ms, yet only one message is given.
    PlatformAdvanceClock(1000);
    EXPECT_EQ(Ids{id}, Pump());
    PlatformAdvanceClock(19);
    EXPECT_EQ(Ids{}, Pump());
    // Taken 15 ms late: the next one is due 20 ms after that, not on the old grid.
    PlatformAdvanceClock(16);
    EXPECT_EQ(Ids{id}, Pump());
    // The timer fired at 6000 and then, late, at 6035. This reaches 6040, a point of the old grid,
    // where nothing may fire; the next 15 ms reach 6055, which is 6035 + 20.
    PlatformAdvanceClock(5);
    EXPECT_EQ(Ids{}, Pump());
    PlatformAdvanceClock(15);
    EXPECT_EQ(Ids{id}, Pump());
}

TEST_F(TimerTest, PeriodIsClampedToTheTimerLimits) {
    struct Case {
        UINT uElapse;
        DWORD dwPeriod;
    };
    // Requests below 10 ms are raised to 10 and those above 0x7FFFFFFF are lowered to it. Both
    // limits and their neighbours are tried.
    for (const Case& c : {Case{0, 10}, Case{1, 10}, Case{9, 10}, Case{10, 10}, Case{11, 11}, Case{0x7FFFFFFFu, 0x7FFFFFFFu},
                          Case{0x80000000u, 0x7FFFFFFFu}, Case{0xFFFFFFFFu, 0x7FFFFFFFu}}) {
        SCOPED_TRACE(c.uElapse);
        const UINT_PTR id = Start(c.uElapse);
        // One tick short of the expected period must give nothing and the next tick must fire,
        // which pins the period exactly. The long cases also carry the clock past its wrap.
        PlatformAdvanceClock(c.dwPeriod - 1);
        EXPECT_EQ(Ids{}, Pump());
        PlatformAdvanceClock(1);
        EXPECT_EQ(Ids{id}, Pump());
        // Killed in each round so that the next case has just its own timer to pump.
        EXPECT_EQ(TRUE, KillTimer(nullptr, id));
    }
}

TEST_F(TimerTest, DueTimeIsWrapSafe) {
    PlatformSetManualClock(TRUE, 0xFFFFFFF0u);
    const UINT_PTR id = Start(20);
    // The tick count is now 3, numerically far below the start value, but only 19 ms have passed.
    // One more gives 0xFFFFFFF0 + 20, which wraps to 4.
    PlatformAdvanceClock(19);
    EXPECT_EQ(Ids{}, Pump());
    PlatformAdvanceClock(1);
    EXPECT_EQ(Ids{id}, Pump());
    EXPECT_EQ(0x4u, t_calls[0].dwTime);
}

TEST_F(TimerTest, TwoTimersFireOnTheirOwnPeriodsInCreationOrder) {
    const UINT_PTR a = Start(20);
    const UINT_PTR b = Start(30);
    EXPECT_NE(a, b);
    // Ten milliseconds a step: a is due at 20, 40 and 60, b at 30 and 60. At 60 both are due, and
    // a comes first because it was created first.
    const std::vector<Ids> expected = {{}, {a}, {b}, {a}, {}, {a, b}};
    for (const Ids& step : expected) {
        PlatformAdvanceClock(10);
        EXPECT_EQ(step, Pump()) << "at " << GetTickCount();
    }
}

TEST_F(TimerTest, KillInsideItsOwnProcedure) {
    const UINT_PTR id = Start(20);
    const UINT_PTR other = Start(20);
    BOOL killed = FALSE;
    t_onCall = [&](UINT_PTR called) {
        // The timer is removed while its own call is still running; the other timer, due at the
        // same tick, must still be delivered in this pump.
        if (called == id) killed = KillTimer(nullptr, id);
    };
    PlatformAdvanceClock(20);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((Ids{id, other}), Pump());
    EXPECT_EQ(TRUE, killed);
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    PlatformAdvanceClock(1000);
    EXPECT_EQ(Ids{other}, Pump());
    EXPECT_EQ(FALSE, KillTimer(nullptr, id));
}

TEST_F(TimerTest, CreateAnotherInsideAProcedure) {
    const UINT_PTR id = Start(20);
    UINT_PTR created = 0;
    t_onCall = [&](UINT_PTR) {
        // The hook also runs for later calls, so the guard keeps it to one new timer.
        if (!created) {
            created = SetTimer(nullptr, 0, 30, &OtherProc);
            m_started.push_back(created);
        }
    };
    PlatformAdvanceClock(20);
    EXPECT_EQ(Ids{id}, Pump());
    ASSERT_NE(0u, created);
    EXPECT_NE(id, created);
    EXPECT_EQ(2u, PlatformGetThreadTimerCount());
    PlatformAdvanceClock(20);
    // Forty ms after the start the first timer is due again, while the new one, created at 20, is
    // due at 50. At 50 the new one fires alone, as the first waits until 60.
    EXPECT_EQ(Ids{id}, Pump());
    PlatformAdvanceClock(10);  // 30 ms after it was created
    EXPECT_EQ(Ids{created}, Pump());
}

TEST_F(TimerTest, KillRemovesAPendingMessage) {
    const UINT_PTR id = Start(20);
    PlatformAdvanceClock(20);
    MSG msg{};
    ASSERT_EQ(TRUE, PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // The message was seen but not removed; killing its timer must withdraw it.
    EXPECT_EQ(TRUE, KillTimer(nullptr, id));
    EXPECT_EQ(FALSE, PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    // A message already taken calls nothing once its timer is gone.
    const UINT_PTR second = Start(20);
    PlatformAdvanceClock(20);
    ASSERT_EQ(TRUE, PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TRUE, KillTimer(nullptr, second));
    DispatchMessage(&msg);
    EXPECT_TRUE(t_calls.empty());
}

TEST_F(TimerTest, SetTimerWithALiveIdReplacesAndRestartsIt) {
    const UINT_PTR id = Start(20);
    PlatformAdvanceClock(15);
    // Replaced with 15 of its 20 ms gone. The identifier stays, while the procedure and the period
    // are new and the period counts from this call, so the old due time 5 ms later must not fire.
    EXPECT_EQ(id, SetTimer(nullptr, id, 50, &OtherProc));
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    PlatformAdvanceClock(49);
    EXPECT_EQ(Ids{}, Pump());
    PlatformAdvanceClock(1);
    MSG msg{};
    ASSERT_EQ(TRUE, PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(reinterpret_cast<LPARAM>(&OtherProc), msg.lParam);
    EXPECT_EQ(Ids{id}, Pump());
}

TEST_F(TimerTest, SetTimerWithAnUnknownIdMakesANewTimer) {
    const UINT_PTR live = Start(20);
    const UINT_PTR unknown = live + 1000;
    // With no window, an identifier that is not live is not adopted: a new timer gets an
    // identifier chosen by the platform, and the requested one remains unknown.
    const UINT_PTR id = SetTimer(nullptr, unknown, 20, &RecordProc);
    m_started.push_back(id);
    EXPECT_NE(0u, id);
    EXPECT_NE(unknown, id);
    EXPECT_NE(live, id);
    EXPECT_EQ(2u, PlatformGetThreadTimerCount());
    EXPECT_EQ(FALSE, KillTimer(nullptr, unknown));
}

TEST_F(TimerTest, KillTimerOfAnUnknownIdFails) {
    const UINT_PTR id = Start(20);
    EXPECT_EQ(FALSE, KillTimer(nullptr, 0));
    EXPECT_EQ(FALSE, KillTimer(nullptr, id + 1000));
    EXPECT_EQ(TRUE, KillTimer(nullptr, id));
    // A second kill fails because the first already removed the timer.
    EXPECT_EQ(FALSE, KillTimer(nullptr, id));
}

TEST_F(TimerTest, WindowTimersAreNotProvided) {
    HWND hWnd = PlatformCreatePixelWindow(2, 2);
    ASSERT_NE(nullptr, hWnd);
    // A timer for a window is refused with 0, even though the window exists.
    EXPECT_EQ(0u, SetTimer(hWnd, 1, 20, &RecordProc));
    const UINT_PTR id = Start(20);
    // Naming a window does not reach a thread timer, even with the right identifier, so the count
    // stays at 1.
    EXPECT_EQ(FALSE, KillTimer(hWnd, id));
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    PlatformDestroyWindow(hWnd);
}

TEST_F(TimerTest, PeekMessageFilters) {
    const UINT_PTR id = Start(20);
    HWND hWnd = PlatformCreatePixelWindow(2, 2);
    ASSERT_NE(nullptr, hWnd);
    PlatformAdvanceClock(20);
    // As in Win32, the handle value -1 asks for messages that belong to no window.
    const HWND hThreadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    struct Case {
        HWND hWnd;
        UINT uMin, uMax;
        BOOL bFound;
    };
    // A window filter hides thread timers, and so does a range wholly above or below WM_TIMER; 0
    // to 0 means no range filter. Peeking with PM_NOREMOVE keeps the timer due for the next case.
    for (const Case& c : {Case{hWnd, 0, 0, FALSE}, Case{nullptr, WM_TIMER + 1, 0xFFFF, FALSE}, Case{nullptr, 1, WM_TIMER - 1, FALSE},
                          Case{nullptr, WM_TIMER, WM_TIMER, TRUE}, Case{hThreadOnly, 0, 0, TRUE}}) {
        MSG msg{};
        EXPECT_EQ(c.bFound, PeekMessage(&msg, c.hWnd, c.uMin, c.uMax, PM_NOREMOVE)) << c.uMin << ".." << c.uMax;
    }
    // Without a place for the message the call fails and must not use up the timer, which the Pump
    // below still finds.
    EXPECT_EQ(FALSE, PeekMessage(nullptr, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(Ids{id}, Pump());
    PlatformDestroyWindow(hWnd);
}

TEST_F(TimerTest, TimerWithoutProcedureGivesAMessageThatDispatchesNothing) {
    // With no procedure lParam is 0, so the message can be taken but dispatching it calls nothing
    // and returns 0.
    const UINT_PTR id = Start(20, nullptr);
    PlatformAdvanceClock(20);
    MSG msg{};
    ASSERT_EQ(TRUE, PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(id, msg.wParam);
    EXPECT_EQ(0, msg.lParam);
    EXPECT_EQ(0, DispatchMessage(&msg));
    EXPECT_EQ(0, DispatchMessage(nullptr));
}

// Identifiers are per thread (as Wine hands them out), so the two threads'
// timers may share identifiers. Neither thread's timers are delivered to,
// killed by or replaced from the other.
TEST_F(TimerTest, TimersOfAnotherThreadAreNotDeliveredHere) {
    const UINT_PTR mine = Start(20);
    // Passing the identifiers back also shows that both worker timers exist before this thread
    // advances the clock. The second promise holds the worker's pump until this thread has tried
    // to kill and replace.
    std::promise<std::pair<UINT_PTR, UINT_PTR>> workerIds;
    std::promise<void> go;
    std::vector<UINT_PTR> workerCalls;
    BOOL workerKilled = FALSE;
    std::thread worker([&] {
        const UINT_PTR first = SetTimer(nullptr, 0, 20, &RecordProc);
        const UINT_PTR second = SetTimer(nullptr, 0, 40, &RecordProc);
        workerIds.set_value({first, second});
        go.get_future().wait();
        // Pump reads the worker's own t_calls, so the result is copied out for the checks after
        // the join.
        workerCalls = Pump();
        // The worker has to remove its own timers, since KillTimer on the other thread does not
        // reach them.
        workerKilled = KillTimer(nullptr, first) && KillTimer(nullptr, second);
    });
    const auto [first, second] = workerIds.get_future().get();
    ASSERT_NE(0u, first);
    ASSERT_NE(0u, second);
    ASSERT_NE(first, second);
    // One of the worker's identifiers is not one of this thread's timers.
    const UINT_PTR other = first != mine ? first : second;
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());

    PlatformAdvanceClock(40);
    // The clock is shared, so the worker's timers are due now as well, but only this thread's own
    // may arrive here.
    EXPECT_EQ(Ids{mine}, Pump());
    EXPECT_EQ(FALSE, KillTimer(nullptr, other));
    const UINT_PTR replaced = SetTimer(nullptr, other, 20, &RecordProc);  // not this thread's: a new timer
    m_started.push_back(replaced);
    EXPECT_NE(0u, replaced);
    EXPECT_NE(mine, replaced);
    EXPECT_EQ(2u, PlatformGetThreadTimerCount());

    go.set_value();
    worker.join();
    EXPECT_EQ((Ids{first, second}), workerCalls);
    EXPECT_EQ(TRUE, workerKilled);
    // The first timer last fired at tick 5040, when the replacement was also created, so both are
    // due at 5060, oldest first.
    PlatformAdvanceClock(20);
    EXPECT_EQ((Ids{mine, replaced}), Pump());
}

TEST_F(TimerTest, SwitchingTheClockRestartsEveryPeriod) {
    PlatformSetManualClock(FALSE, 0);
    const UINT_PTR id = Start(20);  // started on the monotonic clock
    // The due time set on the monotonic clock means nothing at manual time 0, so the 20 ms start
    // again from the switch.
    PlatformSetManualClock(TRUE, 0);
    EXPECT_EQ(Ids{}, Pump());
    PlatformAdvanceClock(19);
    EXPECT_EQ(Ids{}, Pump());
    PlatformAdvanceClock(1);
    EXPECT_EQ(Ids{id}, Pump());

    PlatformAdvanceClock(15);
    // Setting a manual clock that is already on also restarts periods: with 15 ms gone, the timer
    // is due at 720, not at 705.
    PlatformSetManualClock(TRUE, 700);
    PlatformAdvanceClock(19);
    EXPECT_EQ(Ids{}, Pump());
    PlatformAdvanceClock(1);
    EXPECT_EQ(Ids{id}, Pump());

    // The long period keeps real time from making the timer due between the switch and the pump.
    EXPECT_EQ(id, SetTimer(nullptr, id, 1000000, &RecordProc));
    PlatformSetManualClock(FALSE, 0);
    EXPECT_EQ(Ids{}, Pump());
}

// A bare counter, because RecordProc's vector could allocate and upset the allocation count.
thread_local int t_countCalls = 0;
void CALLBACK CountProc(HWND, UINT, UINT_PTR, DWORD) { ++t_countCalls; }

TEST_F(TimerTest, TheMessageLoopDoesNotAllocate) {
    const UINT_PTR a = Start(20, &CountProc);
    Start(30, &CountProc);
    PlatformAdvanceClock(5);
    MSG msg{};
    t_countCalls = 0;
    int found = 0;
    // Nothing that might allocate, such as an assertion or Start, may stand between the two
    // counts.
    const size_t before = alloc_hook::Count();
    for (int i = 0; i < 100; ++i) {
        found += PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
        found += PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    PlatformAdvanceClock(15);
    // Weighted by 1000 so that one sum checks both parts: the 200 peeks at 5 ms must find nothing,
    // and this one at 20 ms must find the first timer.
    found += 1000 * PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    DispatchMessage(&msg);
    const size_t after = alloc_hook::Count();
    EXPECT_EQ(before, after);
    EXPECT_EQ(1000, found);
    EXPECT_EQ(a, msg.wParam);
    EXPECT_EQ(1, t_countCalls);
}

TEST(TimerMemory, SetTimerReturnsZeroWhenMemoryRunsOut) {
    // The start values of first and of the two counts differ from the expected ones, so those
    // checks pass only if the thread has written them.
    UINT_PTR first = 1, second = 1, id = 0;
    UINT countAfterFirst = 99, countAfterSecond = 99;
    BOOL killed = FALSE;
    std::thread([&] {  // a fresh thread: its timer list has no storage yet
        {
            alloc_hook::FailScope fail;
            first = SetTimer(nullptr, 0, 20, &RecordProc);
        }
        // The failed SetTimer must leave no entry behind.
        countAfterFirst = PlatformGetThreadTimerCount();
        id = SetTimer(nullptr, 0, 20, &RecordProc);
        {
            alloc_hook::FailScope fail;  // the list has room now, and identifiers need no memory
            second = SetTimer(nullptr, 0, 20, &RecordProc);
        }
        countAfterSecond = PlatformGetThreadTimerCount();
        killed = KillTimer(nullptr, id) && KillTimer(nullptr, second);
    }).join();
    EXPECT_EQ(0u, first);
    EXPECT_EQ(0u, countAfterFirst);
    EXPECT_NE(0u, id);
    EXPECT_NE(0u, second);
    EXPECT_NE(id, second);
    EXPECT_EQ(2u, countAfterSecond);
    EXPECT_EQ(TRUE, killed);
}

}  // namespace
