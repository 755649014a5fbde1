// The registry with 40 MB of other programs' values in it: the game's start-up reads (settings and
// statistics), its close (the settings saved with one change), and one read once the registry is
// held in memory. Start-up alternates between two device roots holding the same file, so every
// round reads the file afresh as a new process would.
#include "game/settings/settings.h"
#include "game/stats/player_stats.h"
#include "platform/device_root.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/registry_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kKeys = 1000;
constexpr int kValuesPerKey = 10;
constexpr std::size_t kValueBytes = 4096;  // 1,000 x 10 x 4 KB: 40 MB.

class CLargeRegistry {
public:
    CLargeRegistry()
    {
        char pattern[] = "/tmp/kuvo-registry-bench-XXXXXX";
        m_base = mkdtemp(pattern);
        const std::vector<std::uint8_t> bytes = SerializeRegistry(MakeData());
        for (const char* name : {"a", "b"}) {
            const std::string root = m_base + "/" + name;
            setenv("KUVO_DEVICE_ROOT", root.c_str(), 1);
            EnsureDeviceRoot();
            std::ofstream(DeviceSystemFolder() + "/registry", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        m_size = bytes.size();
    }
    ~CLargeRegistry()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_base, ignored);
    }

    void UseRoot(int which) { setenv("KUVO_DEVICE_ROOT", (m_base + (which == 0 ? "/a" : "/b")).c_str(), 1); }
    std::size_t Size() const { return m_size; }

private:
    static CRegistryData MakeData()
    {
        CRegistryData data;
        for (int k = 0; k < kKeys; ++k) {
            std::u16string path = u"HKLM\\Software\\Other\\Key" + std::u16string(1, static_cast<char16_t>(u'A' + k % 26));
            for (char c : std::to_string(k)) path.push_back(static_cast<char16_t>(c));
            CRegistryKey& key = data[FoldRegistryName(path)];
            key.name = path;
            for (int v = 0; v < kValuesPerKey; ++v) {
                CRegistryValue value;
                value.name = u"Value" + std::u16string(1, static_cast<char16_t>(u'0' + v));
                value.type = REG_BINARY;
                value.data.assign(kValueBytes, static_cast<std::uint8_t>(k + v));
                key.values[FoldRegistryName(value.name)] = value;
            }
        }
        return data;
    }

    std::string m_base;
    std::size_t m_size = 0;
};

CLargeRegistry& Registry()
{
    static CLargeRegistry registry;
    return registry;
}

// What the game reads from the registry while it starts.
void StartUp(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        Registry().UseRoot(round++ % 2);
        CSettings settings;
        settings.Serialize(false);
        CPlayerStats stats;
        benchmark::DoNotOptimize(stats.LoadSave(false));
    }
    state.counters["registry_MB"] = static_cast<double>(Registry().Size()) / 1e6;
}
BENCHMARK(StartUp)->Unit(benchmark::kMillisecond)->Iterations(6);

// The settings saved at exit, with the computer's level changed (one value to write).
void Close(benchmark::State& state)
{
    Registry().UseRoot(0);
    CSettings settings;
    settings.Serialize(false);
    for (auto _ : state) {
        settings.SetAdvanced(settings.GetAdvanced() ? 0 : 1);
        settings.Serialize(true);
    }
}
BENCHMARK(Close)->Unit(benchmark::kMillisecond)->Iterations(6);

void CachedRead(benchmark::State& state)
{
    Registry().UseRoot(0);
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGameRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    std::vector<std::uint8_t> bytes(kOptionsRecordSize);
    for (auto _ : state) {
        DWORD size = static_cast<DWORD>(bytes.size());
        DWORD type = 0;
        benchmark::DoNotOptimize(RegQueryValueExW(key, kOptionsValue, nullptr, &type, bytes.data(), &size));
    }
    RegCloseKey(key);
}
BENCHMARK(CachedRead)->Unit(benchmark::kMicrosecond);

}  // namespace
