// Outline reading and writing against a plain line count of the same bytes,
// and the tree edits a view makes on big trees.
//
//   outline_bench --benchmark_counters_tabular=true

#include "bench/outline/RealisticOutline.h"
#include "outline/LargeBlocks.h"
#include "outline/OutlineFile.h"
#include "outline/OutlineReader.h"
#include "outline/OutlineWriter.h"
#include "outline/RecollectionTree.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <unistd.h>

namespace {

const std::string& outlineOf(std::size_t nodes)
{
    static std::map<std::size_t, std::string> cache;
    auto [it, added] = cache.try_emplace(nodes);
    if (added)
        it->second = realisticOutline(nodes);
    return it->second;
}

// The heap, and the large blocks the tree maps outside it for huge pages.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + LargeBlock::bytesOutsideHeap();
}

std::size_t textBytes(const RecollectionTree& tree)
{
    std::size_t total = 0;
    for (NodeId n = tree.firstRoot(); n != NoNode; n = tree.next(n))
        total += tree.text(n).size();
    return total;
}

// Heap bytes per node of a freshly read tree, beyond the bytes of its texts.
double overheadPerNode(const std::string& bytes)
{
    const std::size_t before = heapInUse();
    auto tree = std::make_unique<RecollectionTree>();
    ReadOutline(*tree, bytes);
    const std::size_t used = heapInUse() - before;
    return static_cast<double>(used - textBytes(*tree)) / static_cast<double>(tree->count());
}

void perNodeCounters(benchmark::State& state, std::size_t bytes)
{
    const auto nodes = static_cast<std::int64_t>(state.range(0));
    state.SetItemsProcessed(state.iterations() * nodes);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["nodes"] = static_cast<double>(nodes);
}

void BM_LineCountMemchr(benchmark::State& state)
{
    const std::string& bytes = outlineOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t lines = 0;
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
            ++lines;
            ++p;
        }
        benchmark::DoNotOptimize(lines);
    }
    perNodeCounters(state, bytes.size());
}

void BM_ReadOutline(benchmark::State& state)
{
    const std::string& bytes = outlineOf(static_cast<std::size_t>(state.range(0)));
    state.counters["bytes_per_node_overhead"] = overheadPerNode(bytes);
    RecollectionTree tree;
    for (auto _ : state) {
        ReadOutline(tree, bytes);  // replaces the tree of the round before, as a load does
        benchmark::DoNotOptimize(tree.count());
    }
    perNodeCounters(state, bytes.size());
}

// The first load of a run: every byte of the tree's storage is new.
void BM_ReadOutlineIntoNewTree(benchmark::State& state)
{
    const std::string& bytes = outlineOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto tree = std::make_unique<RecollectionTree>();
        ReadOutline(*tree, bytes);
        benchmark::DoNotOptimize(tree->count());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    perNodeCounters(state, bytes.size());
}

void BM_WriteOutline(benchmark::State& state)
{
    const std::string& bytes = outlineOf(static_cast<std::size_t>(state.range(0)));
    RecollectionTree tree;
    ReadOutline(tree, bytes);
    StringSink sink;
    sink.bytes().reserve(bytes.size());
    for (auto _ : state) {
        sink.bytes().clear();
        WriteOutline(tree, sink);
        benchmark::DoNotOptimize(sink.bytes().data());
    }
    if (sink.bytes() != bytes)
        state.SkipWithError("the written outline differs from the one read");
    perNodeCounters(state, bytes.size());
}

std::filesystem::path benchFile()
{
    return std::filesystem::temp_directory_path() / ("taldrin-bench-" + std::to_string(::getpid()) + ".rep");
}

// Through the file system, with the flush to disk that a save makes.
void BM_SaveOutlineFile(benchmark::State& state)
{
    const std::string& bytes = outlineOf(static_cast<std::size_t>(state.range(0)));
    RecollectionTree tree;
    ReadOutline(tree, bytes);
    const auto file = benchFile();
    for (auto _ : state)
        SaveOutlineFile(tree, file);
    std::filesystem::remove(file);
    perNodeCounters(state, bytes.size());
}

void BM_LoadOutlineFile(benchmark::State& state)
{
    const std::string& bytes = outlineOf(static_cast<std::size_t>(state.range(0)));
    RecollectionTree tree;
    ReadOutline(tree, bytes);
    const auto file = benchFile();
    SaveOutlineFile(tree, file);
    for (auto _ : state)
        LoadOutlineFile(tree, file);
    std::filesystem::remove(file);
    perNodeCounters(state, bytes.size());
}

// Deleting a node with 100k descendants among a million nodes.
void BM_RemoveSubtreeOf100k(benchmark::State& state)
{
    const std::string& bytes = outlineOf(1000000);
    RecollectionTree tree;
    ReadOutline(tree, bytes);
    for (auto _ : state) {
        state.PauseTiming();
        const NodeId top = tree.appendRoot("top");
        for (int i = 0; i < 1000; ++i) {
            const NodeId group = tree.appendChild(top, "group");
            for (int j = 0; j < 99; ++j)
                tree.appendChild(group, "item");
        }
        state.ResumeTiming();
        tree.remove(top);
    }
}

// Deleting from the middle of 100k siblings and appending one, as a view
// does; the rows after the deleted one are renumbered.
void BM_RemoveAndAppendAmong100kSiblings(benchmark::State& state)
{
    RecollectionTree tree;
    const NodeId parent = tree.appendRoot("parent");
    for (int i = 0; i < 100000; ++i)
        tree.appendChild(parent, "sibling");
    for (auto _ : state) {
        tree.remove(tree.child(parent, 50000));
        tree.appendChild(parent, "sibling");
    }
}

}  // namespace

BENCHMARK(BM_LineCountMemchr)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOutline)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOutlineIntoNewTree)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteOutline)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOutlineFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOutlineFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveSubtreeOf100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveAndAppendAmong100kSiblings)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
