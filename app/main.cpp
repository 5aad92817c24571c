/*
 * Sets the modules up, then turns a standard exception from runApp into exit status 1.
 */
#include "app/moduleSetUp.h"
#include "app/runApp.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    setUpModules();
    try {
        return runApp(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veldra: 启动失败：%s\n", e.what());
        return 1;
    }
}
