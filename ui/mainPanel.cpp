/*
 * Puts the main window together and passes control between its parts. The constructor creates the
 * flows around one shared gate, then joins buttons, tray, chords, commands and remote requests to
 * a common set of slots. Those slots do little themselves: they hand the work to a flow, and the
 * flow's signals bring back text, translation and status for the form, the history and listeners
 * outside. Closing runs through the gate too, which can put it off until a running operation has
 * ended.
 */
#include "ui/mainPanel.h"

#include "flows/captureTranslateFlow.h"
#include "flows/chordFlow.h"
#include "flows/operationGate.h"
#include "flows/pictureIntake.h"
#include "flows/recognitionFlow.h"
#include "flows/translationFlow.h"
#include "platform/notifier.h"
#include "presets/presets.h"
#include "remote/apiSwitch.h"
#include "remote/remoteRequests.h"
#include "resources/pictures.h"
#include "settings/ini.h"
#include "ui/aboutBox.h"
#include "ui/apiWindow.h"
#include "ui/batchWindow.h"
#include "ui/desktopPresence.h"
#include "ui/firstPaint.h"
#include "ui/pictureDrops.h"
#include "ui/qtChinese.h"
#include "ui/shownLines.h"
#include "ui/storedChoices.h"
#include "ui/textMeasure.h"
#include "ui/trayIcon.h"
#include "ui/undoableText.h"
#include "ui/windowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>

#include <cstdio>

// The order follows what each part needs. The gate and the placement are dereferenced in later
// constructor calls, so they come first, and each connect function runs only after the objects
// whose signals it joins exist. The member pointers start as null, so a line moved too far up
// would use a null one.
App::App() {
    // Before any widget: Qt's own buttons and dialogs speak Chinese too.
    qtChinese::install();
    setWindowTitle(presets::appName);
    setWindowIcon(QIcon(img::iconPath));
    // The lines below use the form's widgets, such as the two viewports, and these are null until
    // build() has run.
    m_form.build(this);
    QString notice = ini::startNotice();
    // The bar shows one message at a time, so the settings' notice wins, the deployment's is asked
    // for only when there is none, and 就绪 appears when both are empty.
    if (notice.isEmpty())
        notice = presets::deploymentNotice();
    statusBar()->showMessage(notice.isEmpty() ? QStringLiteral("就绪") : notice);
    resize(textMeasure::textBlock(this, 70, 25.5));

    m_gate = new OperationGate(this);
    m_placement = new WindowPlacement(*this, *m_gate);
    // The flow gets a callback instead of values: choice() reads the choosers whenever it is
    // called, so a later change of engine or language needs no message to the flow.
    m_recognition = new RecognitionFlow(
        *m_gate, *m_placement, m_boxes, [this] { return choice(); }, this);
    m_captureTranslate = new CaptureTranslateFlow(
        *m_gate, *m_placement, [this] { return translateChoice(); }, this);
    m_intake = new PictureIntake(*m_gate, this);
    // Pictures dropped anywhere, the text areas included, are recognised.
    new PictureDrops(*m_intake, this, {m_form.text->viewport(), m_form.result->viewport()});
    m_translation = new TranslationFlow(*m_gate, m_boxes, this);
    m_chord = new ChordFlow(ChordRole::capture(), *m_gate, m_boxes, this);
    m_translateChord = new ChordFlow(ChordRole::captureTranslate(), *m_gate, m_boxes, this);
    // Each chord flow is given the other, so both have to exist before the first of these two
    // calls.
    m_chord->shareKeysWith(*m_translateChord);
    m_translateChord->shareKeysWith(*m_chord);
    m_commands = new CommandTable([this] { return m_chord->readyForCapture(); }, this);
    m_remote = new RemoteRequests(
        *m_gate,
        [this] {
            // Engine, language and layout are passed on, but the copy tick that choice() also
            // reads is left out of a remote request's options.
            const RecognitionChoice chosen = choice();
            return requestOptions::Recognition{chosen.engine, chosen.language, chosen.layout};
        },
        this);
    m_apiSwitch = new ApiSwitch(*m_remote, this);
    connectFlows();
    connectRemote();
    // One X round trip, or a portal request answered later: not worth a
    // window that misses the chord pressed as it appears.
    m_chord->start();
    m_translateChord->start();
    m_desktop = new DesktopPresence(this, m_boxes);
    connectTray();
    // Done before show(), so the window does not appear first with other choices, and before
    // prepareRecognition() connects the choosers, so a restored engine or language does not set
    // off a preparation of its own.
    storedChoices::restore(m_form, this);
    show();
    // The window first: then what waits on D-Bus (the tray) and the offline
    // model's loading.
    afterFirstPaint(this, [this] {
        m_desktop->tray()->show();
        m_desktop->watchTray(m_form.closeToTray);
        prepareRecognition();
        // An empty answer means there is nothing to say, and the start message stays in the bar.
        if (const QString said = m_apiSwitch->applyStored(); !said.isEmpty())
            statusBar()->showMessage(said);
    });
}

App::~App() {
    // The API's threads hand requests to m_remote: they end first.
    delete m_apiSwitch;
    // A QObject deleted by hand leaves its parent's list of children, so the window's base
    // destructor does not delete it a second time.
    delete m_remote;
}

void App::connectFlows() {
    auto* bar = statusBar();
    // These connections use member pointers, which ignore showMessage()'s default argument: a
    // status signal has to carry the timeout as well as the text, or its line does not compile.
    connect(m_gate, &OperationGate::status, bar, &QStatusBar::showMessage);
    connect(m_recognition, &RecognitionFlow::status, bar, &QStatusBar::showMessage);
    connect(m_intake, &PictureIntake::status, bar, &QStatusBar::showMessage);
    connect(m_captureTranslate, &CaptureTranslateFlow::status, bar, &QStatusBar::showMessage);
    connect(m_translation, &TranslationFlow::status, bar, &QStatusBar::showMessage);
    connect(m_chord, &ChordFlow::status, bar, &QStatusBar::showMessage);
    connect(m_translateChord, &ChordFlow::status, bar, &QStatusBar::showMessage);

    connect(m_gate, &OperationGate::busyChanged, this,
            [this](bool busy) { m_form.showBusy(busy); });
    // Greyed as soon as cancelling begins, so further clicks do not ask for the same thing again.
    connect(m_gate, &OperationGate::cancelling, m_form.cancel,
            [this] { m_form.cancel->setEnabled(false); });
    // The second half of a close that closeEvent() put off: the gate asks again, and the close
    // event runs from its start.
    connect(m_gate, &OperationGate::closeDue, this, &QWidget::close);
    // New text replaces the old as one edit, so Ctrl+Z brings back what was there.
    // A translation of the text it replaces goes with it (Ctrl+Z brings it back).
    const auto showText = [this](const QString& text) {
        undoableText::replace(m_form.text, text);
        // An empty result area is left alone, so a recognition adds no step to its undo history.
        if (!m_form.result->document()->isEmpty())
            undoableText::replace(m_form.result, QString());
    };
    // The source text is not needed here, but the same signal also feeds the history and the
    // announcements, which take both strings.
    const auto showTranslation = [this](const QString&, const QString& translation) {
        undoableText::replace(m_form.result, translation);
    };
    undoableText::allowUndo(m_form.result);
    connect(m_recognition, &RecognitionFlow::textRecognized, m_form.text, showText);
    // 截图翻译 fills both text areas, as 识别 and 翻译 would.
    connect(m_captureTranslate, &CaptureTranslateFlow::textRecognized, m_form.text, showText);
    // A new 排版 lays the last lines out again while their text is unedited.
    auto* shown = new ShownLines(m_form.text, this);
    connect(m_recognition, &RecognitionFlow::linesShown, shown, &ShownLines::shown);
    connect(m_captureTranslate, &CaptureTranslateFlow::linesShown, shown, &ShownLines::shown);
    // In Qt 5 currentIndexChanged exists with an index and with a text, so the int overload has to
    // be named.
    connect(m_form.textLayout, qOverload<int>(&QComboBox::currentIndexChanged), shown,
            [this, shown] { shown->layOut(m_form.chosenLayout()); });
    connect(m_captureTranslate, &CaptureTranslateFlow::translated, m_form.result, showTranslation);
    connect(m_intake, &PictureIntake::picture, m_recognition, &RecognitionFlow::recognizeGiven);
    connect(m_intake, &PictureIntake::refused, m_recognition, &RecognitionFlow::refuse);
    connect(m_translation, &TranslationFlow::translated, m_form.result, showTranslation);
    // Empty until a translation first reports a detected language; after that the latest one
    // stays, and the swap button passes on whatever is held at the click.
    connect(m_translation, &TranslationFlow::detected, this,
            [this](ids::Language language) { m_lastDetected = language; });
    connect(m_form.swap, &QToolButton::clicked, this,
            [this] { m_form.swapLanguages(m_lastDetected); });
    // The chord goes through the window's own signal, so others can listen to it besides
    // startRecognition().
    connect(m_chord, &ChordFlow::pressed, this, &App::chordPressed);
    connect(this, &App::chordPressed, this, &App::startRecognition);
    connect(m_chord, &ChordFlow::chordChanged, m_form.chordLabel, &QLabel::setText);
    connect(m_translateChord, &ChordFlow::pressed, this, &App::startCaptureTranslate);
    connect(m_translateChord, &ChordFlow::chordChanged, m_form.translateChordLabel,
            &QLabel::setText);
    connect(m_commands, &CommandTable::showRequested, this, &App::showFromOutside);
    connect(m_commands, &CommandTable::captureRequested, this, &App::startRecognition);
    connect(m_commands, &CommandTable::clipboardRequested, this, &App::recognizeClipboard);
    connect(m_commands, &CommandTable::recaptureRequested, this, &App::recaptureLastRegion);
    connect(m_commands, &CommandTable::captureTranslateRequested, this,
            &App::startCaptureTranslate);

    // Started from the window itself: it steps aside and comes back in front.
    // The flows step aside, if at all, before they return.
    const auto fromHere = [this](void (App::*start)()) {
        // The closure copies the window pointer and the slot's address, so it can outlive this
        // function. The mark lasts just as long as the slot's call; tray, chord and command starts
        // are connected to the same slots directly and do not set it.
        return [this, start] {
            m_placement->setStartedHere(true);
            (this->*start)();
            m_placement->setStartedHere(false);
        };
    };
    connect(m_form.recognize, &QPushButton::clicked, this, fromHere(&App::startRecognition));
    connect(m_form.captureTranslate, &QPushButton::clicked, this,
            fromHere(&App::startCaptureTranslate));
    connect(m_form.recapture, &QPushButton::clicked, this, fromHere(&App::recaptureLastRegion));
    // The buttons from here on work with the clipboard, a file or the text and grab no screen
    // region, so they are connected without fromHere.
    connect(m_form.clipboard, &QPushButton::clicked, this, &App::recognizeClipboard);
    connect(m_form.open, &QPushButton::clicked, this, &App::openPicture);
    connect(m_form.cancel, &QPushButton::clicked, this, &App::cancelOperation);
    connect(m_form.translate, &QPushButton::clicked, this, &App::translate);
    // Ctrl+Enter translates from anywhere in the window, the text areas too.
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // Qt tells the main Return key from the keypad's Enter, so each gets a shortcut of its
        // own.
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, m_form.translate, [this] {
            // The shortcut belongs to the window and still fires while the button is disabled, so
            // the button's state is checked here.
            if (m_form.translate->isEnabled())
                translate();
        });
    }
    m_form.translate->setToolTip(QStringLiteral("翻译上方的文字（Ctrl+Enter）"));
    connect(m_form.chordButton, &QPushButton::clicked, this, &App::openChordWindow);
    connect(m_form.translateChordButton, &QPushButton::clicked, m_translateChord,
            &ChordFlow::openWindow);
    connect(m_form.about, &QPushButton::clicked, this, &App::showAbout);
    connect(m_form.history, &QPushButton::clicked, this, &App::showHistory);
}

// Sends results to the history and the tray, and the tray's requests to the same slots the buttons
// use. It needs m_desktop, so it cannot be part of connectFlows(), which runs earlier.
void App::connectTray() {
    connect(m_desktop, &DesktopPresence::status, statusBar(), &QStatusBar::showMessage);
    connect(m_recognition, &RecognitionFlow::finished, m_desktop, &DesktopPresence::keep);
    connect(m_recognition, &RecognitionFlow::unseenProblem, m_desktop,
            [this](const QString& title, const QString& text) {
                m_desktop->notify({title, text, true});
            });
    connect(m_translation, &TranslationFlow::translated, m_desktop,
            &DesktopPresence::keepTranslation);
    connect(m_captureTranslate, &CaptureTranslateFlow::recognized, m_desktop,
            &DesktopPresence::keep);
    connect(m_captureTranslate, &CaptureTranslateFlow::translated, m_desktop,
            &DesktopPresence::keepTranslation);
    // The icon is shown only after the first paint, so these connections are in place before it
    // can be clicked.
    TrayIcon* tray = m_desktop->tray();
    connect(tray, &TrayIcon::toggleWindowRequested, this, &App::toggleWindow);
    connect(tray, &TrayIcon::captureRequested, this, &App::startRecognition);
    connect(tray, &TrayIcon::captureTranslateRequested, this, &App::startCaptureTranslate);
    connect(tray, &TrayIcon::recaptureRequested, this, &App::recaptureLastRegion);
    connect(tray, &TrayIcon::clipboardRequested, this, &App::recognizeClipboard);
    connect(tray, &TrayIcon::historyRequested, this, &App::showHistory);
    connect(tray, &TrayIcon::showWindowRequested, this, &App::showWindow);
    connect(tray, &TrayIcon::quitRequested, this, &App::quit);
    // With nothing stored the box is unticked and closing ends the program. closeHides() later
    // reads the box, not the stored value.
    m_form.closeToTray->setChecked(ini::value(ini::iniData.closeToTray, false).toBool());
}

// Gathers the results of the window's flows and of remote requests into two signals of the window,
// so a listener outside need not know the flows.
void App::connectRemote() {
    connect(m_remote, &RemoteRequests::status, statusBar(), &QStatusBar::showMessage);
    connect(m_commands, &CommandTable::serveRequested, this, &App::serve);
    connect(m_form.api, &QPushButton::clicked, this, &App::showApiWindow);
    connect(m_form.batch, &QPushButton::clicked, this, &App::showBatchWindow);
    const auto announce = [this](const RecognitionReport& report) {
        // A report without JSON still reaches the history through connectTray(), but is not
        // announced.
        if (!report.json.isEmpty())
            emit recognitionAnnounced(report.json);
    };
    connect(m_recognition, &RecognitionFlow::finished, this, announce);
    connect(m_captureTranslate, &CaptureTranslateFlow::recognized, this, announce);
    connect(m_remote, &RemoteRequests::recognized, this, &App::recognitionAnnounced);
    const auto translated = [this](const QString& text, const QString& translation) {
        // For example, "Hello" translated as "你好" is announced as {"source": "Hello", "text":
        // "你好"}.
        emit translationAnnounced(
            {{QStringLiteral("source"), text}, {QStringLiteral("text"), translation}});
    };
    connect(m_translation, &TranslationFlow::translated, this, translated);
    connect(m_captureTranslate, &CaptureTranslateFlow::translated, this, translated);
    connect(m_remote, &RemoteRequests::translated, this, &App::translationAnnounced);
}

// The batch window shares the main window's gate and reads its choosers through the callback, so a
// change made there counts the next time it asks.
void App::showBatchWindow() {
    // Kept when closed: its results stay for the next opening.
    if (!m_batchWindow)
        m_batchWindow = new BatchWindow(
            *m_gate, [this] { return choice(); }, this);
    // show() does nothing for a window that is already open, perhaps behind others; the two calls
    // after it bring it forward.
    m_batchWindow->show();
    m_batchWindow->raise();
    m_batchWindow->activateWindow();
}

void App::showApiWindow() {
    if (!m_apiWindow) {
        m_apiWindow = new ApiWindow(*m_apiSwitch, this);
        // Unlike the batch window this one is deleted when closed. The QPointer then becomes null
        // by itself, and the next call builds a new window.
        m_apiWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_apiWindow->show();
    m_apiWindow->raise();
    m_apiWindow->activateWindow();
}

void App::serve(quint16 port) {
    const QString problem = m_apiSwitch->serveNow(port);
    // An empty problem means the start succeeded, and the switch's state is reported instead.
    const QString said = problem.isEmpty() ? m_apiSwitch->state() : problem;
    statusBar()->showMessage(said);
    // The command comes from a terminal, so the outcome is printed there as well as shown in the
    // bar.
    std::fprintf(stderr, "veldra: %s\n", qUtf8Printable(said));
}

// Has to run once only: a second call would connect the choosers again, and each change would then
// prepare twice.
void App::prepareRecognition() {
    // The offline model loads in the background, now and for each new choice.
    m_recognition->prepare();
    connect(m_form.engine, &QComboBox::currentTextChanged, m_recognition,
            &RecognitionFlow::prepare);
    connect(m_form.language, &QComboBox::currentTextChanged, m_recognition,
            &RecognitionFlow::prepare);
}

// Reads the widgets afresh on each call. The braces fill the struct by position, so this order has
// to follow the order of its fields; the same holds for translateChoice().
RecognitionChoice App::choice() const {
    return {m_form.chosenEngine(), m_form.chosenLanguage(), m_form.copyResult->isChecked(),
            m_form.chosenLayout()};
}

CaptureTranslateChoice App::translateChoice() const {
    return {m_form.chosenEngine(), m_form.chosenLanguage(), m_form.chosenSource(),
            m_form.chosenTarget(), m_form.chosenService(),  m_form.chosenLayout()};
}

bool App::knowsCommand(const QString& name) {
    return CommandTable::knows(name);
}

// The table answers with an outcome, while the work itself arrives through its request signals,
// which are joined to the slots in connectFlows() and connectRemote().
App::CommandOutcome App::runCommand(const QString& name) {
    return m_commands->run(name);
}

void App::startRecognition() {
    m_recognition->capture();
}
void App::startCaptureTranslate() {
    m_captureTranslate->start();
}
void App::recaptureLastRegion() {
    m_recognition->recapture();
}
void App::recognizeClipboard() {
    m_intake->clipboard();
}
void App::recognizeFile(const QString& path) {
    // The intake takes the path as bytes, the form the file system uses, so the QString is encoded
    // here.
    m_intake->file(QFile::encodeName(path));
}
void App::translate() {
    // The text is taken as it stands in the area, with the user's corrections, and an empty area
    // is passed on as an empty string.
    m_translation->translate(m_form.text->toPlainText(), m_form.chosenSource(),
                             m_form.chosenTarget(), m_form.chosenService());
}
void App::cancelOperation() {
    m_gate->cancel();
}
void App::openChordWindow() {
    m_chord->openWindow();
}
void App::showAbout() {
    showAboutBox(this);
}
void App::showHistory() {
    m_desktop->showHistory();
}

void App::openPicture() {
    // Asked before the dialog opens, so nobody picks a file for nothing. The dialog runs an event
    // loop of its own, so the chord can still arrive while it is open.
    if (m_gate->busy())
        return;
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("打开图片"), QString(),
        QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff *.pbm *.pgm "
                       "*.ppm);;所有文件 (*)"));
    // A cancelled dialog returns an empty path, and nothing happens.
    if (!path.isEmpty())
        recognizeFile(path);
}

void App::showWindow() {
    m_placement->show();
}

void App::toggleWindow() {
    m_placement->toggle();
}

void App::quit() {
    // Set before close(), because closeHides() reads it: otherwise a ticked box would turn
    // quitting into hiding.
    m_quitting = true;
    close();
    QCoreApplication::quit();
}

void App::showFromOutside() {
    // During a capture the window keeps out of the picture; it comes back at the end.
    if (m_gate->busy() && !isVisible())
        return;
    showWindow();
}

// All three conditions are needed. With the box ticked but no tray icon shown, hiding would leave
// no icon to bring the window back, so the answer is false and closing ends the program.
bool App::closeHides() const {
    return !m_quitting && m_form.closeToTray->isChecked() && m_desktop->trayShown();
}

// A close ends in one of three ways: put off while an operation runs, hidden in the tray, or
// carried out. The busy case is tested first and stores nothing, since the gate's later close()
// passes through here again and does the rest.
void App::closeEvent(QCloseEvent* event) {
    // While busy the running call ends at once; the gate closes us then.
    if (m_gate->deferClose()) {
        // The window disappears at once, while ignoring the event keeps it from being closed
        // before the gate is done.
        hide();
        event->ignore();
        return;
    }
    // Stored ahead of the branch, so hiding in the tray keeps the window's place just as a real
    // close does.
    storedChoices::remember(this, ini::iniData.geometry, saveGeometry());
    if (closeHides()) {
        // In the tray: closing the history window later must not end the program.
        QApplication::setQuitOnLastWindowClosed(false);
        hide();
        event->ignore();
        return;
    }
    // Closing still ends the program: no window of ours stays behind.
    QApplication::setQuitOnLastWindowClosed(true);
    // An earlier close into the tray may have switched quitting off, hence the reset above; with
    // it on, a history window left open could still hold off the program's end.
    m_desktop->closeHistory();
    QMainWindow::closeEvent(event);
}
