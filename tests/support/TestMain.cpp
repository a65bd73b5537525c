// GoogleTest entry for tests that need a Qt application object.
#ifdef PELLMORA_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <gtest/gtest.h>

#include "platform/FileUtils.h"
#ifdef PELLMORA_TEST_WIDGETS
#include "support/KeepLibraries.h"
#endif

int main(int argc, char** argv) {
    pellmora::ensureUtf8CType();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef PELLMORA_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef PELLMORA_TEST_WIDGETS
    // On a real display the GL driver comes and goes with the connection.
    if (QGuiApplication::platformName() == "xcb") pellmora::test::KeepLoadedLibrariesUntilExit();
#endif
    return result;
}
