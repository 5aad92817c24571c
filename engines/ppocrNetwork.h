#pragma once

#include <QString>

#include <array>

#include <onnxruntime_cxx_api.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// ONNX Runtime as the PP-OCR reader uses it: one environment with telemetry
// off, sessions that give their memory back after each run, and runs that a
// cancel or a deadline ends within a fraction of a second.
class QImage;
namespace core {
class Operation;
}

namespace ppocrNetwork {

// The process's one environment. Telemetry is switched off before it exists
// (the runtime's environment switch) and again through its API: the runtime
// would otherwise queue usage events in the user's home for upload.
Ort::Env& environment();

// Ends the runs made under it once `operation` (may be null) is cancelled or
// out of time: a watcher thread asks every few milliseconds and terminates the
// run in progress, which then throws the operation's core::Stopped.
class RunControl {
public:
    explicit RunControl(const core::Operation* operation);
    ~RunControl();
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    Ort::RunOptions& options() { return m_options; }
    // The runs give the arena's unused memory back to the heap as they end.
    void shrinkArena();
    // Throws the operation's core::Stopped once it is over.
    void throwIfOver() const;

private:
    Ort::RunOptions m_options;
    const core::Operation* m_operation;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_watcher;
};

// One network of one input and one output.
class Network {
public:
    Network(const QString& path);

    // Runs on planar floats [batch, 3, height, width]; throws the operation's
    // core::Stopped when it is over, std::runtime_error when the run fails.
    Ort::Value run(RunControl& control, std::vector<float>& planes, int batch, int height,
                   int width);

private:
    Ort::Session m_session;
    std::string m_input;
    std::string m_output;
};

// Writes `rgb` (three bytes a pixel) as planar floats in blue, green, red
// order, each channel as (v / 255 - mean) / deviation, into planes
// `planeWidth` wide and as high as `rgb`.
void toPlanes(const QImage& rgb, const std::array<float, 3>& mean,
              const std::array<float, 3>& deviation, float* planes, int planeWidth);

// Gives freed memory back to the system once the reader has been idle for a
// moment, `giveBack` first (a run that shrinks the arena); the window
// otherwise keeps the peak of its largest recognition.
void releaseMemory(std::function<void()> giveBack);

} // namespace ppocrNetwork
