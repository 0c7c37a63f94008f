// A registration as one change of the registry file, seen from outside:
// registrations and unregistrations in processes of their own, a write that
// fails for want of room, writers killed at random moments.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "support/RegistryTestSupport.h"

using namespace regtest;

namespace {

const std::string kClassKey = "CLSID\\" + GuidString(CLSID_Vantor);
const std::string kTypeLibKey = "TypeLib\\" + GuidString(LIBID_VANTORLib);

typedef std::map<std::string, std::optional<std::string>> Env;
const Env kNoProductKey{{"OVIX_DEVELOPER_ENV", std::nullopt}};

std::vector<std::string> Regsvr(const std::string& strLib, bool bUnregister) {
    std::vector<std::string> argv{VANTOR_REGSVR_PATH};
    if (bUnregister) argv.push_back("/u");
    argv.push_back(strLib);
    return argv;
}

// Which of a registration's entries the registry holds.
std::string EntriesPresent() {
    std::string s;
    for (const std::string& key : {kClassKey, kClassKey + "\\InprocServer32", std::string("Vantor.Vantor.1"), std::string("Vantor.Vantor"),
                                   kTypeLibKey + "\\1.0\\0\\linux"})
        s += RegKeyExists(key) ? '1' : '0';
    return s;
}

// Registrations and unregistrations at the same time serialise: whatever
// order they ran in, the registry holds a whole registration or none of it.
TEST(RegistrationChange, ConcurrentRegistrationsAndUnregistrationsLeaveWholeRegistrations) {
    CTempRegistry registry;
    const std::string lib = LinkedLibvantorPath();
    constexpr int kRounds = 8, kProcesses = 4;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<CChild>> children;
        for (int i = 0; i < kProcesses; ++i) children.push_back(std::make_unique<CChild>(Regsvr(lib, (i + round) % 2 == 1), kNoProductKey));
        for (auto& pChild : children) {
            const ProcessResult r = pChild->Wait();
            EXPECT_EQ(0, r.nExit) << r.strOutput;
        }
        const std::string present = EntriesPresent();
        EXPECT_TRUE(present == "11111" || present == "00000") << "round " << round << ": " << present << "\n" << registry.Text();
    }
}

// A write that fails (here the file-size limit of the process) is the error
// reported, with its cause, and the file keeps its old content.
TEST(RegistrationChange, AFailedWriteIsReportedWithItsCauseAndChangesNothing) {
    CTempRegistry registry;
    std::string text = "REGEDIT4\n\n";
    for (int i = 0; i < 4000; ++i) text += "[HKEY_CLASSES_ROOT\\Other.Class" + std::to_string(i) + "]\n@=\"another class\"\n\n";
    WriteFile(registry.Path(), text);
    ASSERT_GT(text.size(), 120000u);
    const std::string lib = LinkedLibvantorPath();
    // 100 blocks of at most 1024 bytes: less than the file. SIGXFSZ ignored, so the write fails with EFBIG.
    const std::vector<std::string> argv{"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 100 && exec \"$0\" \"$@\"", VANTOR_REGSVR_PATH, lib};
    const ProcessResult r = CChild(argv, kNoProductKey).Wait();
    EXPECT_EQ(5, r.nExit) << r.strOutput;
    EXPECT_NE(std::string::npos, r.strOutput.find("0x80040151")) << r.strOutput;
    EXPECT_NE(std::string::npos, r.strOutput.find("File too large")) << r.strOutput;
    EXPECT_EQ(std::string::npos, r.strOutput.find("not registered")) << r.strOutput;
    EXPECT_EQ(text, registry.Text());
    EXPECT_EQ("00000", EntriesPresent());
}

// Writers killed with SIGKILL at random moments leave temporary files beside
// the registry; the next registration removes every one of them and the
// registry holds whole registrations throughout.
TEST(RegistrationChange, TemporaryFilesOfKilledWritersAreGoneAfterTheNextRegistration) {
    CTempRegistry registry;
    std::string text = "REGEDIT4\n\n";
    for (int i = 0; i < 20000; ++i) text += "[HKEY_CLASSES_ROOT\\Other.Class" + std::to_string(i) + "]\n@=\"another class\"\n\n";
    WriteFile(registry.Path(), text);
    const std::string folder = registry.Path().substr(0, registry.Path().rfind('/'));
    const std::string lib = LinkedLibvantorPath();
    auto temporaries = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.path().filename().string().rfind(".registry.reg.tmp-", 0) == 0;
        return n;
    };
    // How long a whole run takes here: the kills fall anywhere in it.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(0, CChild(Regsvr(lib, false), kNoProductKey).Wait().nExit);
    const auto usRun = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    std::mt19937 rng(27);
    std::uniform_int_distribution<long> delay(0, usRun + usRun / 4);
    std::vector<std::string> vars;
    for (char** pp = environ; *pp; ++pp)
        if (std::string(*pp).rfind("OVIX_DEVELOPER_ENV=", 0) != 0) vars.push_back(*pp);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(&v[0]);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    bool bLeft = false;
    // 200 kills, and more (within a bound) until one has left a temporary file:
    // on a busy machine the calibrated run can be far from the later ones.
    for (int i = 0; i < 200 || (!bLeft && i < 600); ++i) {
        std::vector<std::string> argv = Regsvr(lib, i % 2 == 0);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(&a[0]);
        args.push_back(nullptr);
        pid_t pid = -1;
        ASSERT_EQ(0, posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()));
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        bLeft = bLeft || temporaries() > 0;
        const std::string present = EntriesPresent();
        ASSERT_TRUE(present == "11111" || present == "00000") << "run " << i << ": " << present;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Without a temporary file left behind this test would show nothing.
    ASSERT_TRUE(bLeft) << "no kill landed while a temporary file existed";
    const ProcessResult r = CChild(Regsvr(lib, false), kNoProductKey).Wait();
    ASSERT_EQ(0, r.nExit) << r.strOutput;
    EXPECT_EQ(0, temporaries());
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"registry.reg", "registry.reg.lock"}), names);
    EXPECT_EQ("11111", EntriesPresent());
    EXPECT_EQ(std::optional<std::string>("another class"), RegString("Other.Class19999"));
}

}  // namespace
