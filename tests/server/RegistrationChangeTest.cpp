// A registration as one change of the registry file, seen from outside:
// registrations and unregistrations in processes of their own, a write that
// fails for want of room.
#include <gtest/gtest.h>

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

}  // namespace
