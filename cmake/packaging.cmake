# The Debian package: `cpack -G DEB` in the build folder writes
# veldra_<version>_amd64.deb with everything the install rules put in place.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Veldra developers <veldra@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turn a region of the screen into text")
set(CPACK_PACKAGE_DESCRIPTION
    "Drag a rectangle over the screen (or press a global key chord) and Veldra\n\
recognises the text in it, offline or through an online OCR service, and can\n\
translate it. Results go to the clipboard and into a searchable history.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the programs link come from dpkg-shlibdeps; our own private
# libraries in lib/veldra are looked up there rather than declared.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# What is loaded at run time and so escapes dpkg-shlibdeps: the SQLite driver
# of the history, the recognition data, the certificates of the online services,
# Qt's own Chinese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt5sql5-sqlite, tesseract-ocr-eng, tesseract-ocr-chi-sim, ca-certificates, qttranslations5-l10n")
# Tesseract reads turned pictures the right way up with its orientation data.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-wqy-microhei | fonts-noto-cjk, qtwayland5, tesseract-ocr-osd")
# Every other recognition language is the user's choice; the window greys out
# those whose data is not installed and names the package.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "tesseract-ocr-chi-tra, tesseract-ocr-jpn, tesseract-ocr-kor, tesseract-ocr-fra, \
tesseract-ocr-deu, tesseract-ocr-ita, tesseract-ocr-spa, tesseract-ocr-por, tesseract-ocr-rus, \
tesseract-ocr-jpn-vert, tesseract-ocr-chi-sim-vert, tesseract-ocr-chi-tra-vert")
# A bundled runtime or model that is not a Debian package installs its files
# with ordinary install rules and its licence text beside it or in the doc
# folder (cmake/ppocr.cmake), and gets a paragraph in app/copyright.
include(CPack)
