#pragma once

#include <QString>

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
namespace ppocrNetwork {

// The process's one environment. Telemetry is switched off before it exists
// (the runtime's environment switch) and again through its API: the runtime
// would otherwise queue usage events in the user's home for upload.
Ort::Env& environment();

// Stops the runs made under it once `stop` says so: a watcher thread asks
// every few milliseconds and terminates the run in progress.
class RunControl {
public:
    explicit RunControl(std::function<bool()> stop);
    ~RunControl();
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    Ort::RunOptions& options() { return m_options; }
    // Whether the stop was seen (a run that failed after it was terminated).
    bool stopped() const;

private:
    Ort::RunOptions m_options;
    std::function<bool()> m_stop;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_stopped = false;
    std::thread m_watcher;
};

// One network of one input and one output.
class Network {
public:
    Network(const QString& path);

    // Runs on planar floats [batch, 3, height, width].
    Ort::Value run(RunControl& control, std::vector<float>& planes, int batch, int height,
                   int width);

private:
    Ort::Session m_session;
    std::string m_input;
    std::string m_output;
};

// Gives freed memory back to the system; the window otherwise keeps the
// peak of its largest recognition for good.
void releaseMemory();

} // namespace ppocrNetwork
