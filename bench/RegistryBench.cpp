// Registration and creation against a large registry file: N other classes
// (each with its ProgID pair, InprocServer32 and ThreadingModel, as an ordinary
// registration writes them) in a registry file of this benchmark's own.
//
//   Register/N         DllRegisterServer on the file as it was before (restored
//                      between iterations, outside the timing), so every
//                      iteration reads, changes and writes the whole file
//   CoCreateInstance/N one creation of the registered class by its CLSID, with
//                      the file unchanged since the previous call
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "vantor/ComPtr.h"
#include "vantor/vantor.h"
#include "vantor_platform.h"

using vantor::ComPtr;

namespace {

std::string Folder() {
    static std::string s_folder;
    if (s_folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantor-bench-XXXXXX").string();
        if (mkdtemp(&pattern[0])) s_folder = pattern;
    }
    return s_folder;
}

// The text of a registry file holding nClasses classes other than ours.
std::string OtherClasses(int nClasses) {
    std::string text = "REGEDIT4\n\n[HKEY_CLASSES_ROOT]\n\n";
    std::string progIds, classes = "[HKEY_CLASSES_ROOT\\CLSID]\n\n";
    char buf[1024];
    for (int i = 0; i < nClasses; ++i) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "{%08X-1234-4321-ABCD-%012X}", static_cast<unsigned>(i), static_cast<unsigned>(i) * 7u);
        std::snprintf(buf, sizeof buf,
                      "[HKEY_CLASSES_ROOT\\Other.Class%d]\n@=\"Other Class %d\"\n\n"
                      "[HKEY_CLASSES_ROOT\\Other.Class%d\\CLSID]\n@=\"%s\"\n\n",
                      i, i, i, guid);
        progIds += buf;
        std::snprintf(buf, sizeof buf,
                      "[HKEY_CLASSES_ROOT\\CLSID\\%s]\n@=\"Other Class %d\"\n\n"
                      "[HKEY_CLASSES_ROOT\\CLSID\\%s\\InprocServer32]\n@=\"/opt/other/lib/libother%d.so\"\n"
                      "\"ThreadingModel\"=\"Apartment\"\n\n"
                      "[HKEY_CLASSES_ROOT\\CLSID\\%s\\ProgID]\n@=\"Other.Class%d\"\n\n",
                      guid, i, guid, i, guid, i);
        classes += buf;
    }
    return text + progIds + classes;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void Register(benchmark::State& state) {
    const int nClasses = static_cast<int>(state.range(0));
    const std::string path = Folder() + "/register.reg";
    setenv("VANTOR_REGISTRY", path.c_str(), 1);
    const std::string text = OtherClasses(nClasses);
    for (auto _ : state) {
        state.PauseTiming();
        WriteText(path, text);
        state.ResumeTiming();
        if (DllRegisterServer() != S_OK) {
            state.SkipWithError("DllRegisterServer failed");
            break;
        }
    }
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}

void Create(benchmark::State& state) {
    const int nClasses = static_cast<int>(state.range(0));
    const std::string path = Folder() + "/create.reg";
    setenv("VANTOR_REGISTRY", path.c_str(), 1);
    WriteText(path, OtherClasses(nClasses));
    if (DllRegisterServer() != S_OK) {
        state.SkipWithError("DllRegisterServer failed");
        return;
    }
    for (auto _ : state) {
        ComPtr<IVantor2> pVantor;
        if (CoCreateInstance(CLSID_Vantor, nullptr, CLSCTX_INPROC_SERVER, IID_IVantor2, reinterpret_cast<void**>(&pVantor)) != S_OK) {
            state.SkipWithError("CoCreateInstance failed");
            break;
        }
    }
}

}  // namespace

BENCHMARK(Register)->Name("Register")->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Create)->Name("CoCreateInstance")->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    unsetenv("OVIX_DEVELOPER_ENV");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
