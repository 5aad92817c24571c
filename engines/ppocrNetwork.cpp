#include "engines/ppocrNetwork.h"

#include "core/operation.h"
#include "engines/heapRelease.h"

#include <QFile>
#include <QImage>

#include <array>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace ppocrNetwork {

namespace {

// Measured on this 2-core machine with nothing else running (20 screen-text
// pictures of about 500 x 250): two threads per run took 0.49-0.53 s a
// picture against 0.78-0.84 s for one, for 10 % more processor time; letting
// them spin while waiting gained nothing and would burn the cores between
// runs. More threads than cores only fight.
constexpr int intraOpThreads = 2;

// How often a run asks whether it should stop.
constexpr std::chrono::milliseconds stopPoll{50};

Ort::SessionOptions sessionOptions() {
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(intraOpThreads);
    options.SetInterOpNumThreads(1);
    options.SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    options.AddConfigEntry("session.intra_op.allow_spinning", "0");
    options.AddConfigEntry("session.inter_op.allow_spinning", "0");
    // One arena for both networks and every thread, in the environment: it
    // reuses the largest run's buffers for the next run without the page
    // faults of fresh memory, and keeps no more than the largest run needs.
    // The C library's heap did the same job worse: on full-HD screens of 33
    // lines it peaked at 750-940 MB for one picture (its free pieces held per
    // thread), against 380-400 MB for the arena, at 2.4-2.7 processor seconds
    // a picture against 1.9-2.0. A memory pattern per input size would keep
    // one more block for every size seen (660 MB). The arena gives its memory
    // back once the reader is idle (shrinkArena).
    options.DisableMemPattern();
    options.AddConfigEntry("session.use_env_allocators", "1");
    return options;
}

} // namespace

Ort::Env& environment() {
    static Ort::Env* env = [] {
        heapRelease::keepWorkingMemory();
        setenv("ORT_DISABLE_TELEMETRY", "1", 1);
        auto* created = new Ort::Env(ORT_LOGGING_LEVEL_ERROR, "veldra");
        created->DisableTelemetryEvents();
        // Grown in doubling steps: grown by each run's own request, it split
        // worse as sizes changed, 650 against 440 MB after five A4 pages at
        // 200 dpi, 510 against 480 MB over 200 full-HD screens.
        const Ort::ArenaCfg arena(0, 0 /* kNextPowerOfTwo */, -1, -1);
        created->CreateAndRegisterAllocator(
            Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault), arena);
        return created;
    }();
    return *env;
}

RunControl::RunControl(const core::Operation* operation)
    : m_operation(operation) {
    if (!m_operation)
        return;
    m_watcher = std::thread([this] {
        std::unique_lock<std::mutex> guard(m_lock);
        while (!m_done) {
            if (m_operation->isCancelled() || m_operation->remainingMs() == 0) {
                m_options.SetTerminate();
                return;
            }
            m_wake.wait_for(guard, stopPoll);
        }
    });
}

RunControl::~RunControl() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_done = true;
    }
    m_wake.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
}

void RunControl::shrinkArena() {
    m_options.AddConfigEntry("memory.enable_memory_arena_shrinkage", "cpu:0");
}

void RunControl::throwIfOver() const {
    if (m_operation && (m_operation->isCancelled() || m_operation->remainingMs() == 0))
        m_operation->check();
}

Network::Network(const QString& path)
    : m_session(environment(), QFile::encodeName(path).constData(), sessionOptions()) {
    Ort::AllocatorWithDefaultOptions allocator;
    m_input = m_session.GetInputNameAllocated(0, allocator).get();
    m_output = m_session.GetOutputNameAllocated(0, allocator).get();
}

Ort::Value Network::run(RunControl& control, std::vector<float>& planes, int batch, int height,
                        int width) {
    const std::array<int64_t, 4> shape{batch, 3, height, width};
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU);
    Ort::Value input = Ort::Value::CreateTensor<float>(memory, planes.data(), planes.size(),
                                                       shape.data(), shape.size());
    const char* inputName = m_input.c_str();
    const char* outputName = m_output.c_str();
    control.throwIfOver();
    try {
        std::vector<Ort::Value> out =
            m_session.Run(control.options(), &inputName, &input, 1, &outputName, 1);
        return std::move(out.front());
    } catch (const Ort::Exception& e) {
        control.throwIfOver(); // the run was terminated
        throw std::runtime_error(std::string("PP-OCR: ") + e.what());
    }
}

void toPlanes(const QImage& rgb, const std::array<float, 3>& mean,
              const std::array<float, 3>& deviation, float* planes, int planeWidth) {
    const int w = rgb.width();
    const int h = rgb.height();
    const size_t plane = size_t(planeWidth) * size_t(h);
    for (int y = 0; y < h; ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * size_t(planeWidth) + size_t(x);
            for (int c = 0; c < 3; ++c) {
                const float v = float(row[3 * x + (2 - c)]) / 255.f;
                planes[size_t(c) * plane + at] = (v - mean[size_t(c)]) / deviation[size_t(c)];
            }
        }
    }
}

void releaseMemory(std::function<void()> giveBack) {
    heapRelease::releaseAfterIdle(std::move(giveBack));
}

} // namespace ppocrNetwork
