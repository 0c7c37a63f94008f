// The registry file as a file: what is accepted as one, the mode, owner and
// text it keeps, links, and changes made of several steps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "support/RegistryTestSupport.h"

using namespace regtest;

namespace {

// Checks how the registry behaves as a file on disk: tests write it by hand, change it through the
// registrar or the Reg* functions, and compare bytes, mode, owner and error text. The file in use
// is picked by CTempRegistry or by VANTOR_REGISTRY. Change makes one registrar write, and after a
// refusal the file must still be what it was. The last tests put several steps between
// PlatformBeginRegistryChange and PlatformEndRegistryChange, where writes are held back until the
// end and other writers wait.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

std::string LastError() {
    char sz[1024];
    PlatformGetRegistrarError(sz, sizeof sz);
    return sz;
}

// One registrar change of the file.
HRESULT Change(const char* pszScript = "HKCR { Added = s 'by the change' }") {
    // Null and 0 mean that the script has no replacements; TRUE registers.
    return PlatformRunRegistryScript(pszScript, nullptr, 0, TRUE);
}

// Uses lstat, so a symbolic link is described itself and not its target. If the call fails, the
// fields stay zero.
struct stat StatOf(const std::string& path) {
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes
// 0644.
mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

// The files in a folder, for finding temporary files left behind.
std::vector<std::string> FilesIn(const std::string& strDir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(strDir)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted to be comparable with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The starting text of many tests. They compare the file with it byte for byte to show that a
// refused change wrote nothing.
const char kHandMade[] = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Existing]\n@=\"kept\"\n\n";

// ---- what is accepted as a registry file ----

TEST(RegistryFileKinds, AnythingButARegularFileIsRefusedWithoutBlocking) {
    CTempDir dir;
    const std::string fifo = dir / "fifo.reg", folder = dir / "folder.reg", device = dir / "zero.reg";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    std::filesystem::create_directory(folder);
    // Reading /dev/zero never reaches an end. The link is followed, so the file is judged as the
    // device it leads to.
    std::filesystem::create_symlink("/dev/zero", device);
    const std::pair<std::string, const char*> aCases[] = {{fifo, "a FIFO"}, {folder, "a folder"}, {device, "a device"}};
    for (const auto& [path, pszKind] : aCases) {
        SCOPED_TRACE(path);
        CScopedEnv env("VANTOR_REGISTRY", path);
        // A FIFO would block a reader (and with it every writer waiting for the lock).
        EXPECT_EQ(REGDB_E_READREGDB, Change());
        EXPECT_NE(std::string::npos, LastError().find(pszKind)) << LastError();
        HKEY hKey = nullptr;
        // The same refusal has two codes: ERROR_CANTREAD from the Reg* functions and
        // REGDB_E_READREGDB from the registrar.
        EXPECT_EQ(ERROR_CANTREAD, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Added", 0, KEY_READ, &hKey));
        EXPECT_EQ(REGDB_E_READREGDB, PlatformBeginRegistryChange());
        // A begin that failed is still paired with an end, which gives the same reason again.
        EXPECT_EQ(REGDB_E_READREGDB, PlatformEndRegistryChange(TRUE));
    }
    // The refused paths must keep their kind; none may have been replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_symlink(device));
}

TEST(RegistryFileKinds, AFileOverTheSizeLimitIsRefusedWithItsSize) {
    CTempRegistry registry;
    WriteFile(registry.Path(), "REGEDIT4\n\n");
    // 64 << 20 is 67108864 bytes, and one more makes 67108865, the smallest size over the limit.
    ASSERT_EQ(0, truncate(registry.Path().c_str(), (64 << 20) + 1));  // sparse: no disk used
    EXPECT_EQ(REGDB_E_READREGDB, Change());
    EXPECT_NE(std::string::npos, LastError().find("larger than 64 MB")) << LastError();
    EXPECT_EQ(static_cast<off_t>((64 << 20) + 1), StatOf(registry.Path()).st_size);
    HKEY hKey = nullptr;
    EXPECT_EQ(ERROR_CANTREAD, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Existing", 0, KEY_READ, &hKey));
}

// The registry's own depth limit bounds every recursion over the tree.
TEST(RegistryFileKinds, KeysDeeperThanTheRegistryAllowsAreRefused) {
    CTempRegistry registry;
    std::string deep = "REGEDIT4\n\n[HKEY_CLASSES_ROOT";
    std::string sub;
    // Builds the same 600 levels twice: for the file, where every name follows a backslash, and
    // for the API, where the path is relative to the root and so starts without one.
    for (int i = 0; i < 600; ++i) {
        deep += "\\k";
        sub += i ? "\\k" : "k";
    }
    WriteFile(registry.Path(), deep + "]\n");
    EXPECT_EQ(REGDB_E_READREGDB, Change());
    EXPECT_NE(std::string::npos, LastError().find("not a registry file")) << LastError();

    // A good file is put back first, otherwise the create call would fail on the unreadable file
    // and not on the depth of its own path.
    WriteFile(registry.Path(), kHandMade);
    HKEY hKey = nullptr;
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyExA(HKEY_CLASSES_ROOT, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr));
    EXPECT_EQ(kHandMade, registry.Text());
}

// A parse is kept while the file stays the same, and a hand edit is seen.
TEST(RegistryFileKinds, AHandEditIsSeenByTheNextRead) {
    CTempRegistry registry;
    WriteFile(registry.Path(), kHandMade);
    EXPECT_EQ(std::optional<std::string>("kept"), RegString("Existing"));
    EXPECT_EQ(std::optional<std::string>("kept"), RegString("Existing"));
    // This goes past the registry functions, so the parse kept from the two reads above has to be
    // found out of date.
    WriteFile(registry.Path(), "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Existing]\n@=\"edited by hand\"\n");
    EXPECT_EQ(std::optional<std::string>("edited by hand"), RegString("Existing"));
}

// ---- mode, owner and links ----

TEST(RegistryFileWrite, KeepsTheModeAndOwnerOfTheFileItReplaces) {
    CTempRegistry registry;
    for (const mode_t mode : {0600, 0640, 0664, 0644}) {
        SCOPED_TRACE(mode);
        // The starting text is restored on each pass. Otherwise Added would already hold its value
        // from the pass before, and a change that alters nothing would not put the mode to the
        // test.
        WriteFile(registry.Path(), kHandMade);
        ASSERT_EQ(0, chmod(registry.Path().c_str(), mode));
        ASSERT_EQ(S_OK, Change()) << LastError();
        EXPECT_EQ(std::optional<std::string>("by the change"), RegString("Added"));
        EXPECT_EQ(mode, ModeOf(registry.Path()));
    }
    if (geteuid() == 0) {
        // Root may hand a file to another user; a change leaves it theirs.
        WriteFile(registry.Path(), kHandMade);
        ASSERT_EQ(0, chown(registry.Path().c_str(), kNobody, kNoGroup));
        ASSERT_EQ(S_OK, Change()) << LastError();
        EXPECT_EQ(kNobody, StatOf(registry.Path()).st_uid);
        EXPECT_EQ(kNoGroup, StatOf(registry.Path()).st_gid);
    }
    // No temporary file is left beside it.
    EXPECT_EQ((std::vector<std::string>{"registry.reg", "registry.reg.lock"}), FilesIn(registry.Path().substr(0, registry.Path().rfind('/'))));
}

TEST(RegistryFileWrite, AReadOnlyFileIsRefusedAndLeftAsItIs) {
    CTempRegistry registry;
    WriteFile(registry.Path(), kHandMade);
    ASSERT_EQ(0, chmod(registry.Path().c_str(), 0444));
    EXPECT_EQ(REGDB_E_WRITEREGDB, Change());
    // Permission bits do not stop root from writing, so the refusal must come from the mode
    // itself, which the message names.
    EXPECT_NE(std::string::npos, LastError().find("read-only (mode 0444)")) << LastError();
    EXPECT_EQ(kHandMade, registry.Text());
    EXPECT_EQ(0444u, ModeOf(registry.Path()));
    // Reading is still fine.
    EXPECT_EQ(std::optional<std::string>("kept"), RegString("Existing"));
}

// An ordinary user: a child process that gives up root (the tests run as root
// in CI). The folder is writable by everyone, so only the checks of the file
// itself stop a replacement.
TEST(RegistryFileWrite, AFileTheUserMayNotReplaceIsRefusedForAnOrdinaryUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file another user owns";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0777));
    const std::string path = dir / "registry.reg";
    const std::pair<mode_t, const char*> aCases[] = {
        {0644, "Permission denied"},  // the user cannot write it
        {0666, "belongs to user 0"},  // writable, but a replacement would take it from its owner
    };
    for (const auto& [mode, pszWhy] : aCases) {
        SCOPED_TRACE(mode);
        WriteFile(path, kHandMade);
        ASSERT_EQ(0, chmod(path.c_str(), mode));
        // After fork the child has its own copy of memory, so its findings come back through a
        // pipe and the assertions are made in the parent.
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // The group goes first: once the process has given up root it may no longer change its
            // group.
            if (setgid(kNoGroup) != 0 || setuid(kNobody) != 0) _exit(2);
            setenv("VANTOR_REGISTRY", path.c_str(), 1);
            const HRESULT hr = Change();
            // Both modes let others read, so a user who may not change the registry must still be
            // able to read it.
            const bool bReads = RegString("Existing") == std::optional<std::string>("kept");
            // The report starts with the result code as a decimal number, then says whether
            // reading worked, then gives the error message.
            const std::string report = std::to_string(static_cast<uint32_t>(hr)) + (bReads ? " reads " : " no-read ") + LastError();
            (void)!write(fds[1], report.data(), report.size());
            // _exit ends the child without running destructors or exit handlers, which belong to
            // the parent's test run.
            _exit(0);
        }
        // The parent closes its copy of the write end, or the read loop would never see the end of
        // the data.
        close(fds[1]);
        std::string report;
        char buf[1024];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) report.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        int status = 0;
        // The child is waited for only after its report has been read to the end, so it cannot be
        // stuck on a full pipe in the meantime.
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // Position 0 means that the report begins with the write error followed by a successful
        // read.
        EXPECT_EQ(0u, report.find(std::to_string(static_cast<uint32_t>(REGDB_E_WRITEREGDB)) + " reads ")) << report;
        EXPECT_NE(std::string::npos, report.find(pszWhy)) << report;
        EXPECT_EQ(kHandMade, ReadFile(path));
        EXPECT_EQ(0u, StatOf(path).st_uid);
        EXPECT_EQ(mode, ModeOf(path));
    }
}

TEST(RegistryFileWrite, ASymbolicLinkIsFollowedAndItsTargetWritten) {
    CTempDir dir;
    std::filesystem::create_directory(dir / "real");
    struct Case {
        const char* pszLink;
        const char* pszTarget;  // as the link holds it
        std::string strTargetPath;
        bool bTargetExists;
    };
    // The order matters: chain.reg points to absolute.reg, the link the first case makes. A null
    // pszTarget makes the link hold the full target path, the others are relative to the link's
    // folder.
    const Case aCases[] = {
        {"absolute.reg", nullptr, dir / "real/absolute-target.reg", true},
        {"relative.reg", "real/relative-target.reg", dir / "real/relative-target.reg", true},
        {"dangling.reg", "real/new.reg", dir / "real/new.reg", false},
        {"chain.reg", "absolute.reg", dir / "real/absolute-target.reg", true},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszLink);
        // The chain case shares its target with the first case and finds it already there, so it
        // is not written again.
        if (c.bTargetExists && !std::filesystem::exists(c.strTargetPath)) WriteFile(c.strTargetPath, kHandMade);
        const std::string link = dir / c.pszLink;
        std::filesystem::create_symlink(c.pszTarget ? std::string(c.pszTarget) : c.strTargetPath, link);
        CScopedEnv env("VANTOR_REGISTRY", link);
        // The key carries the link's name, for instance Via_chain.reg, so finding it in a shared
        // target proves that this very pass wrote there.
        const std::string key = std::string("Via_") + c.pszLink;
        ASSERT_EQ(S_OK, Change(("HKCR { " + key + " = s 'x' }").c_str())) << LastError();
        // The write must replace the target and leave the link a link.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_NE(std::string::npos, ReadFile(c.strTargetPath).find(key));
        // The dangling link's target is made by the change itself, so it has no earlier content to
        // keep.
        if (c.bTargetExists) {
            EXPECT_NE(std::string::npos, ReadFile(c.strTargetPath).find("@=\"kept\"")) << ReadFile(c.strTargetPath);
        }
    }
}

// A new file gets 0644 less the umask, as any file the user makes.
TEST(RegistryFileWrite, ANewFileHasTheUsualModeLessTheUmask) {
    const std::pair<mode_t, mode_t> aCases[] = {{022, 0644}, {002, 0644}, {077, 0600}, {027, 0640}};
    for (const auto& [mask, expected] : aCases) {
        SCOPED_TRACE(mask);
        CTempRegistry registry;
        const mode_t old = umask(mask);
        const HRESULT hr = Change();
        umask(old);
        ASSERT_EQ(S_OK, hr) << LastError();
        EXPECT_EQ(expected, ModeOf(registry.Path()));
        EXPECT_EQ(std::optional<std::string>("by the change"), RegString("Added"));
    }
}

// Each relative link is read from the folder of the link that holds it, not
// from where the chain began.
TEST(RegistryFileWrite, ARelativeLinkChainAcrossFoldersReachesItsTarget) {
    CTempDir dir;
    for (const char* pszFolder : {"a", "b", "b/c", "a/c"}) std::filesystem::create_directory(dir / pszFolder);
    const std::string target = dir / "b/c/target.reg";
    WriteFile(target, kHandMade);
    std::filesystem::create_symlink("../b/next.reg", dir / "a/start.reg");  // a/start.reg -> b/next.reg
    std::filesystem::create_symlink("c/target.reg", dir / "b/next.reg");    // b/next.reg -> b/c/target.reg
    CScopedEnv env("VANTOR_REGISTRY", dir / "a/start.reg");
    EXPECT_EQ(std::optional<std::string>("kept"), RegString("Existing"));
    ASSERT_EQ(S_OK, Change()) << LastError();
    EXPECT_NE(std::string::npos, ReadFile(target).find("by the change")) << ReadFile(target);
    EXPECT_NE(std::string::npos, ReadFile(target).find("@=\"kept\"")) << ReadFile(target);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "a/start.reg"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "b/next.reg"));
    // Nothing was made where the chain began.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "a/c"));
    EXPECT_EQ((std::vector<std::string>{"target.reg", "target.reg.lock"}), FilesIn(dir / "b/c"));
}

// A link whose target lies in a folder that does not exist is a mistake in the
// link: refused with one line, and no folder is made.
TEST(RegistryFileWrite, ALinkIntoAMissingFolderIsRefusedAndNoFolderIsMade) {
    CTempDir dir;
    const std::pair<std::string, std::string> aCases[] = {
        {"relative.reg", "missing/deeper/new.reg"},
        {"absolute.reg", dir / "gone/new.reg"},
        {"chain.reg", "relative.reg"},
    };
    for (const auto& [name, target] : aCases) {
        SCOPED_TRACE(name);
        std::filesystem::create_symlink(target, dir / name);
        CScopedEnv env("VANTOR_REGISTRY", dir / name);
        EXPECT_EQ(REGDB_E_WRITEREGDB, Change());
        const std::string error = LastError();
        EXPECT_NE(std::string::npos, error.find("whose folder does not exist")) << error;
        EXPECT_EQ(std::string::npos, error.find('\n')) << error;
        EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
        EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
        // Reading still finds an empty registry.
        EXPECT_FALSE(RegKeyExists("Added"));
    }
}

// What a writer killed between its temporary file and the rename left is
// removed by the next change, and only that: the writer's own name pattern,
// regular files of this user, never what a link points to.
TEST(RegistryFileWrite, TemporaryFilesOfAnInterruptedWriterAreRemovedAndNothingElse) {
    CTempRegistry registry;
    WriteFile(registry.Path(), kHandMade);
    const std::string folder = registry.Path().substr(0, registry.Path().rfind('/'));
    auto at = [&](const std::string& name) { return folder + "/" + name; };
    const std::vector<std::string> left = {".registry.reg.tmp-4242-0", ".registry.reg.tmp-1-17", ".registry.reg.tmp-" + std::to_string(getpid()) + "-3"};
    for (const std::string& name : left) WriteFile(at(name), "half a registry");
    CTempDir other;
    const std::string precious = other / "precious.reg";
    WriteFile(precious, "not ours to remove");
    const std::vector<std::string> kept = {
        ".registry.reg.tmp-12-x",   // not the pattern
        ".registry.reg.tmp-12",     // not the pattern
        "registry.reg.tmp-12-0",    // not hidden
        ".other.reg.tmp-12-0",      // another file's
        ".registry.reg.tmp-9-9",    // a link (to a file elsewhere)
        ".registry.reg.tmp-8-8",    // a folder
    };
    for (size_t i = 0; i < 4; ++i) WriteFile(at(kept[i]), "someone else's");
    std::filesystem::create_symlink(precious, at(kept[4]));
    std::filesystem::create_directory(at(kept[5]));
    std::vector<std::string> expected = kept;
    if (geteuid() == 0) {
        // Another user's file of the pattern is theirs.
        const std::string foreign = ".registry.reg.tmp-7-7";
        WriteFile(at(foreign), "another user's");
        ASSERT_EQ(0, chown(at(foreign).c_str(), kNobody, kNoGroup));
        expected.push_back(foreign);
    }
    ASSERT_EQ(S_OK, Change()) << LastError();
    expected.push_back("registry.reg");
    expected.push_back("registry.reg.lock");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, FilesIn(folder));
    EXPECT_EQ("not ours to remove", ReadFile(precious));
    EXPECT_NE(std::string::npos, registry.Text().find("by the change"));
}

// ---- the text of what did not change ----

// Hand-edited files: every section a change leaves alone keeps its bytes.
TEST(RegistryFileText, SectionsNobodyChangedKeepCommentsBlankLinesAndLineEnds) {
    // The text is held in three parts so that each expected result can be put together from
    // untouched parts and the one that changes. All lines end in CRLF, and new lines must do so
    // too.
    const std::string head = "REGEDIT4\r\n\r\n; written by hand\r\n\r\n";
    const std::string hand = "[HKEY_CLASSES_ROOT\\Hand]\r\n@=\"one\"\r\n; a note on Two\r\n\"Two\"=dword:00000002\r\n\r\n";
    const std::string sub = "[HKEY_CLASSES_ROOT\\Hand\\Sub]\r\n\"x\"  =  \"spaced\"\r\n\r\n; trailing note\r\n";
    const std::string input = head + hand + sub;
    auto setString = [](const char* pszKey, const char* pszValue, const char* pszData) {
        // Captured by value because the parameters are gone when the lambda runs; the pointers
        // lead to string literals, which last as long as the program.
        return [=] { RegSetString(pszKey, pszValue, pszData); };
    };
    struct Case {
        const char* pszName;
        std::function<void()> change;
        std::string strExpected;
    };
    const Case aCases[] = {
        {"a new key goes after the others in its own section", setString("Other", nullptr, "x"),
         input + "[HKEY_CLASSES_ROOT\\Other]\r\n@=\"x\"\r\n\r\n"},
        {"a changed value is rewritten in its own line",
         [] {
             HKEY hKey = nullptr;
             RegOpenKeyExA(HKEY_CLASSES_ROOT, "Hand", 0, KEY_WRITE, &hKey);
             const DWORD dw = 3;
             // The name is given as "two" while the file has "Two": the value is found without
             // regard to case, and its line keeps the old spelling.
             RegSetValueExA(hKey, "two", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
             RegCloseKey(hKey);
         },
         head + "[HKEY_CLASSES_ROOT\\Hand]\r\n@=\"one\"\r\n; a note on Two\r\n\"Two\"=dword:00000003\r\n\r\n" + sub},
        {"a new value goes at the end of its key's values", setString("Hand\\Sub", "New", "v"),
         head + hand + "[HKEY_CLASSES_ROOT\\Hand\\Sub]\r\n\"x\"  =  \"spaced\"\r\n\"New\"=\"v\"\r\n\r\n; trailing note\r\n"},
        {"a deleted key takes its section with it", [] { RegDeleteTreeA(HKEY_CLASSES_ROOT, "Hand\\Sub"); }, head + hand},
        {"a value set to what it holds changes nothing", setString("Hand", nullptr, "one"), input},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        CTempRegistry registry;
        // Each case starts from the same input in a registry of its own, so no case sees another's
        // change.
        WriteFile(registry.Path(), input);
        c.change();
        EXPECT_EQ(c.strExpected, registry.Text());
    }
}

// ---- changes of several steps ----

TEST(RegistryChange, IsWrittenOnceAtItsEndAndSeenByItsOwnReads) {
    CTempRegistry registry;
    WriteFile(registry.Path(), kHandMade);
    ASSERT_EQ(S_OK, PlatformBeginRegistryChange());
    RegSetString("First", nullptr, "1");
    // A registrar script inside an open change joins it: it reports success, yet the file is still
    // untouched below.
    ASSERT_EQ(S_OK, Change());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Existing");
    EXPECT_EQ(kHandMade, registry.Text());
    // Reads on this side see the pending state, both the new key and the deletion, before anything
    // is on disk.
    EXPECT_EQ(std::optional<std::string>("1"), RegString("First"));
    EXPECT_FALSE(RegKeyExists("Existing"));
    ASSERT_EQ(S_OK, PlatformEndRegistryChange(TRUE));
    // New sections stand in the order their keys were made, and the section of Existing has gone
    // with its key.
    EXPECT_EQ("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\First]\n@=\"1\"\n\n[HKEY_CLASSES_ROOT\\Added]\n@=\"by the change\"\n\n", registry.Text());

    // Dropped: nothing happens to the file.
    const std::string before = registry.Text();
    ASSERT_EQ(S_OK, PlatformBeginRegistryChange());
    RegSetString("Dropped", nullptr, "x");
    // FALSE drops the change. That is a success and not an error, and later reads show the file's
    // content again.
    EXPECT_EQ(S_OK, PlatformEndRegistryChange(FALSE));
    EXPECT_EQ(before, registry.Text());
    EXPECT_FALSE(RegKeyExists("Dropped"));
}

TEST(RegistryChange, AFailedStepFailsTheWholeChangeWithTheFirstError) {
    CTempRegistry registry;
    WriteFile(registry.Path(), kHandMade);
    HKEY hKey = nullptr;
    // Opened before the change begins, so that the handle outlives its key, which the change
    // deletes.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Existing", 0, KEY_WRITE, &hKey));
    ASSERT_EQ(S_OK, PlatformBeginRegistryChange());
    RegSetString("Written", nullptr, "x");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Existing");
    const DWORD dw = 1;
    EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueExA(hKey, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw));
    // Every later step fails the same way, and nothing is written.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_KEY_DELETED), Change());
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_KEY_DELETED), PlatformEndRegistryChange(TRUE));
    // Written was set without an error before the failure, but it is dropped with the rest: the
    // change is written whole or not at all.
    EXPECT_EQ(kHandMade, registry.Text());
    RegCloseKey(hKey);

    // A change that cannot start keeps that reason through its later steps.
    ASSERT_EQ(0, chmod(registry.Path().c_str(), 0444));
    // The read-only file is noticed at the beginning, not first when the end tries to write.
    EXPECT_EQ(REGDB_E_WRITEREGDB, PlatformBeginRegistryChange());
    EXPECT_EQ(REGDB_E_WRITEREGDB, Change("HKCR { 'bad name' = s 'x' }"));
    EXPECT_EQ(REGDB_E_WRITEREGDB, PlatformEndRegistryChange(TRUE));
    EXPECT_NE(std::string::npos, LastError().find("read-only")) << LastError();
}

TEST(RegistryChange, OtherWritersWaitForItsEnd) {
    CTempRegistry registry;
    ASSERT_EQ(S_OK, PlatformBeginRegistryChange());
    RegSetString("Mine", nullptr, "1");
    std::atomic<bool> bOtherDone{false};
    std::thread other([&] {
        RegSetString("Theirs", nullptr, "2");
        bOtherDone = true;
    });
    // The wait gives the other thread time to reach the lock. A thread that starts late cannot
    // fail the test, as the flag is then still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(bOtherDone.load());
    // The end has to come before the join; the other way round, each thread would wait for the
    // other.
    EXPECT_EQ(S_OK, PlatformEndRegistryChange(TRUE));
    other.join();
    // Both values survive, so the waiting writer worked from the file as this change left it and
    // not from an older state.
    EXPECT_EQ(std::optional<std::string>("1"), RegString("Mine"));
    EXPECT_EQ(std::optional<std::string>("2"), RegString("Theirs"));
}

}  // namespace
