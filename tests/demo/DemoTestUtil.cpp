/*
 * Runs programs through the shell and reads back what they leave behind, for tests that check a
 * tool by its output. A test makes a temporary folder, builds a command line with quoted paths,
 * runs it, then parses the tables and pictures written there. Failures come back as values: an
 * empty path, an exit code of -1, a shorter list.
 */
#include "DemoTestUtil.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace demotest {

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/vantor-demo-test-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, terminated copy. If it fails
    // the path stays empty, and the destructor then removes nothing.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) m_path = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

CommandResult Run(const std::string& command) {
    CommandResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    // A shell ended by a signal has no exit code and reports -1, like a command that could not be
    // started.
    r.iExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so each one closes the string, adds an escaped
    // quote and reopens it: a'b becomes 'a'\''b'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool HaveProgram(const std::string& name) { return Run("command -v " + Quote(name) + " >/dev/null").iExit == 0; }

std::map<std::string, TourStep> ReadSteps(const std::string& path) {
    std::map<std::string, TourStep> steps;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t')) cols.push_back(col);
        // Facts and caption are optional, since getline yields no column after a trailing tab.
        if (cols.size() < 8) continue;
        TourStep s;
        s.index = std::stoi(cols[0]);
        s.name = cols[1];
        s.first = std::stoi(cols[2]);
        s.last = std::stoi(cols[3]);
        s.key = std::stoi(cols[4]);
        if (cols.size() > 8) {
            std::stringstream fs(cols[8]);
            std::string fact;
            while (std::getline(fs, fact, ';')) {
                // Splits at the first equals sign only, so a value may contain more of them.
                const size_t eq = fact.find('=');
                if (eq != std::string::npos) s.facts[fact.substr(0, eq)] = fact.substr(eq + 1);
            }
        }
        if (cols.size() > 9) s.caption = cols[9];
        steps[s.name] = s;
    }
    return steps;
}

std::vector<TourFrame> ReadFrames(const std::string& path) {
    std::vector<TourFrame> frames;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::stringstream ss(line);
        TourFrame f;
        int hold = 0;
        // Splits at whitespace, so a step name must be a single word.
        if (ss >> f.frame >> f.step >> f.startMs >> f.ms >> hold) {
            f.bHold = hold != 0;
            frames.push_back(f);
        }
    }
    return frames;
}

demo::Image LoadPng(const std::string& path) {
    demo::Image image;
    std::string error;
    EXPECT_TRUE(demo::ReadPng(path, &image, &error)) << error;
    return image;
}

}  // namespace demotest
