#pragma once

#include <cstdlib>
#include <initializer_list>

namespace testSupport {

// Translation tries several services on its own: every one of them points at
// a closed local port unless a test starts its fake, and no key or server of
// the user's comes along. Nothing goes through a proxy.
inline void closeTranslationServices() {
    for (const char* host :
         {"VELDRA_TRANSLATE_HOST", "VELDRA_GOOGLE_DICT_HOST", "VELDRA_MICROSOFT_TRANSLATE_HOST",
          "VELDRA_TRANSMART_HOST", "VELDRA_BAIDU_FANYI_HOST", "VELDRA_DEEPL_HOST"})
        setenv(host, "127.0.0.1:1", 1);
    for (const char* own :
         {"VELDRA_BAIDU_FANYI_APP_ID", "VELDRA_BAIDU_FANYI_KEY", "VELDRA_DEEPL_KEY",
          "VELDRA_LIBRETRANSLATE_URL", "VELDRA_LIBRETRANSLATE_KEY", "VELDRA_OPENAI_BASE_URL",
          "VELDRA_OPENAI_MODEL", "VELDRA_OPENAI_API_KEY"})
        unsetenv(own);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

} // namespace testSupport
