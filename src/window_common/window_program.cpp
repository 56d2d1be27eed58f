/*
 * Starts a window program, either on screen or driven by a script. run_window_program() checks the
 * arguments, settles the display platform, creates the application and then the window, and ends
 * in the event loop or with the script's exit status. A script may also ask for the window, which
 * then turns interactive once the script is done.
 */
#include "window_common/window_program.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "window_common/script_runner.h"

namespace dede {
namespace {

bool has_display() {
    // An explicitly chosen Qt platform counts as a display, so the caller's choice is not replaced
    // by offscreen.
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}

}  // namespace

bool install_qt_translations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // The application is the translator's parent and so its owner; Qt keeps only a pointer to an
    // installed translator.
    return QCoreApplication::installTranslator(translator);
}

int run_window_program(int argc, char** argv, const char* usage, const WindowFactory& make_window) {
    const bool scripted = argc == 3 && std::strcmp(argv[1], "--script") == 0;
    if (argc != 1 && !scripted) {
        std::cerr << usage << "\n";
        return 2;
    }
    // A script needs no display: the window is created off screen.
    if (scripted && !has_display()) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // Qt picks its platform here, so the environment had to be set before. The window is created
    // later and thus destroyed before the application, as widgets need.
    QApplication app(argc, argv);
    // The installed package names its desktop entry and icon after the program
    // file: window managers and Wayland compositors match the window with them.
    QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
    QApplication::setWindowIcon(QIcon::fromTheme(QCoreApplication::applicationName()));
    install_qt_translations();
    std::unique_ptr<FormWindow> window = make_window();
    if (!scripted) {
        window->show();
        return app.exec();
    }

    std::ifstream file;
    std::istream* script = &std::cin;
    if (std::strcmp(argv[2], "-") != 0) {
        file.open(argv[2], std::ios::binary);
        if (!file) {
            std::cerr << "cannot read script " << argv[2] << "\n";
            return 2;
        }
        script = &file;
    }
    window->form().set_script_output(&std::cout);
    const ScriptOutcome outcome = run_script(*script, window->form(), std::cout, std::cerr);
    // A failed script ends the program even if it asked for the window.
    if (outcome.exit_status != 0 || !outcome.show) return outcome.exit_status;

    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::cout << "show: no display here; the window stays off screen\n";
        return 0;
    }
    // Back to interactive before the window appears, or its messages and dialogs would still go to
    // the script's output.
    window->form().set_script_output(nullptr);
    window->show();
    return app.exec();
}

}  // namespace dede
