// The Qt window layer: close box, timers, sizes in twips, controls, message box, event pump.
#include <gtest/gtest.h>
#include <time.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <stdexcept>

#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

using platform::Rect;

class QtWindowTest : public ::testing::Test {
protected:
    QtPlatform platform_{app()};
    std::unique_ptr<platform::Window> window_ = platform_.createWindow("frmTest");
    QWidget& widget() { return static_cast<QtWindow&>(*window_).widget(); }
    template <class W>
    W* child(const char* name) { return widget().findChild<W*>(QString::fromLatin1(name)); }
};

TEST_F(QtWindowTest, the_close_box_hides_stops_timers_and_calls_the_handler_once) {
    int closes = 0, ticks = 0;
    window_->onClose([&] { ++closes; });
    platform::Timer* timer = window_->addTimer("timerTest", 1, true);
    timer->onTimer([&] { ++ticks; });
    window_->show();
    ASSERT_TRUE(waitUntil(platform_, [&] { return ticks > 0; }));

    widget().close();  // what the window's close box sends
    EXPECT_TRUE(window_->isClosed());
    EXPECT_FALSE(widget().isVisible());
    EXPECT_EQ(closes, 1);
    const int ticksAtClose = ticks;
    const std::int64_t until = platform_.nowMs() + 100;
    while (platform_.nowMs() < until) platform_.processEvents();
    EXPECT_EQ(ticks, ticksAtClose) << "a closed window's timer still ticks";

    window_->close();
    widget().close();
    EXPECT_EQ(closes, 1);
    timer->setEnabled(true);
    platform_.processEvents();
    EXPECT_EQ(ticks, ticksAtClose);
}

TEST_F(QtWindowTest, a_timer_tick_never_runs_inside_its_own_tick) {
    int depth = 0, maxDepth = 0, ticks = 0, otherTicks = 0;
    platform::Timer* timer = window_->addTimer("timerSelf", 1, true);
    timer->onTimer([&] {
        ++ticks;
        maxDepth = std::max(maxDepth, ++depth);
        // A handler that pumps events itself, as a wait inside a tick does.
        for (int i = 0; i < 5; ++i) platform_.processEvents();
        --depth;
    });
    platform::Timer* other = window_->addTimer("timerOther", 1, true);
    other->onTimer([&] { ++otherTicks; });
    ASSERT_TRUE(waitUntil(platform_, [&] { return ticks >= 5; }));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GT(otherTicks, 0);

    timer->setEnabled(false);
    const int stoppedAt = ticks;
    for (int i = 0; i < 5; ++i) platform_.processEvents();
    EXPECT_EQ(ticks, stoppedAt);
    EXPECT_FALSE(timer->isEnabled());
}

// The screens' 1 ms ticks follow events: one tick after each processing of events, whatever
// woke it, none inside a message box's own loop, none while disabled; a slower timer keeps
// its clock.
TEST_F(QtWindowTest, a_1_ms_timer_runs_once_after_each_processing_of_events) {
    int ticks = 0, ticksInBox = 0, seconds = 0;
    bool boxOpen = false;
    platform::Timer* tick = window_->addTimer("timerFast", 1, true);
    tick->onTimer([&] {
        ++ticks;
        if (boxOpen) ++ticksInBox;
    });
    platform::Timer* slow = window_->addTimer("timerSlow", 1000, true);
    slow->onTimer([&] { ++seconds; });
    for (int i = 0; i < 10; ++i) platform_.processEvents();
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(seconds, 0);

    QTimer::singleShot(0, [&] { boxOpen = true; });
    QTimer::singleShot(200, [&] {
        boxOpen = false;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    platform_.messageBox("Wait", "Tarvo");
    EXPECT_EQ(ticksInBox, 0) << "a tick ran inside the box's loop";

    tick->setEnabled(false);
    const int stoppedAt = ticks;
    for (int i = 0; i < 5; ++i) platform_.processEvents();
    EXPECT_EQ(ticks, stoppedAt);
    tick->setEnabled(true);
    platform_.processEvents();
    EXPECT_EQ(ticks, stoppedAt + 1);
}

// A loop that reads the joystick gets its next pass soon, since SDL tells no change by itself;
// a loop that does not read it waits for events (the wake-up bound is 50 ms).
TEST_F(QtWindowTest, a_loop_that_reads_the_joystick_polls_it_often) {
    auto passesIn200Ms = [&](bool readJoystick) {
        int passes = 0;
        const std::int64_t start = platform_.nowMs();
        while (platform_.nowMs() - start < 200) {
            platform::JOYINFO info;
            if (readJoystick) platform_.joystick().joyGetPos(0, &info);
            platform_.processEvents();
            ++passes;
        }
        return passes;
    };
    EXPECT_GE(passesIn200Ms(true), 20);
    EXPECT_LE(passesIn200Ms(false), 15);
}

// The main menu is a window of its own; every other screen is a page on the stage.
TEST_F(QtWindowTest, the_menu_window_takes_its_size_in_twips_and_is_centred) {
    auto menu = platform_.createWindow("frmMainMenu");
    QWidget& form = static_cast<QtWindow&>(*menu).widget();
    menu->setBorderStyle(platform::BorderStyle::FixedSingle);
    menu->setInnerSize(4065, 3975);
    menu->show();
    EXPECT_TRUE(form.isWindow());
    EXPECT_EQ(form.size(), QSize(271, 265));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "a fixed border is not resizable";
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    // The frame, and so the centred place, is final once the window system has framed it.
    const QRect area = form.screen()->availableGeometry();
    const auto offCentre = [&] { return form.frameGeometry().center() - area.center(); };
    EXPECT_TRUE(waitUntil(platform_, [&] { return offCentre().manhattanLength() <= 2; }, 5000))
        << "off centre by " << offCentre().x() << ", " << offCentre().y();
    EXPECT_EQ(form.size(), QSize(271, 265));

    menu->setBorderStyle(platform::BorderStyle::Sizable);
    menu->setOuterSize(6675, 5265);
    EXPECT_NE(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(QtWindowTest, labels_take_place_font_colours_alignment_and_border) {
    platform::Label* label = window_->addLabel("lblScore", Rect{360, 0, 2175, 375});
    label->setFont({"Courier", 9.75, true});
    label->setColors(platform::kYellow, platform::kBlack);
    label->setAlignment(platform::Alignment::Center);
    label->setBorder(true);
    label->setText("Score: 10\r\nnext");
    QLabel* shown = child<QLabel>("lblScore");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->geometry(), QRect(24, 0, 145, 25));
    // What the look needs: a fixed-pitch face of the asked size and weight.
    const QFontInfo matched(shown->font());
    EXPECT_TRUE(matched.fixedPitch()) << matched.family().toStdString();
    EXPECT_DOUBLE_EQ(matched.pointSizeF(), 9.75);
    EXPECT_TRUE(matched.bold());
    EXPECT_EQ(shown->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    EXPECT_EQ(shown->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_TRUE(shown->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(shown->frameShape(), QFrame::Box);
    EXPECT_EQ(shown->text(), "Score: 10\nnext");
    EXPECT_EQ(label->text(), "Score: 10\r\nnext");

    // Whatever else the desktop has (tests/qt/courier-alias.conf aliases Courier to another
    // face), the score line looks the same: its face is the one that setup installs.
    EXPECT_EQ(matched.family(), "Liberation Mono");

    label->setFontSize(20);
    EXPECT_EQ(label->font(), (platform::Font{"Courier", 20, true}));
    EXPECT_DOUBLE_EQ(shown->font().pointSizeF(), 20);
    label->setVisible(false);
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(shown->isHidden());
    // Default colours are the toolkit's, even on a black window.
    label->setColors(platform::kDefaultColor, platform::kDefaultColor);
    window_->setBackground(platform::kBlack);
    EXPECT_EQ(shown->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
}

TEST_F(QtWindowTest, buttons_options_and_the_file_list) {
    platform::Button* play = window_->addButton("cmdPlay", Rect{2640, 480, 1215, 495}, "&Play!");
    int clicks = 0;
    play->onClick([&] { ++clicks; });
    QPushButton* button = child<QPushButton>("cmdPlay");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "&Play!");  // Qt's own access-key mark
    EXPECT_EQ(play->caption(), "&Play!");
    play->click();
    button->click();
    EXPECT_EQ(clicks, 2);

    platform::OptionButton* keyboard = window_->addOptionButton("optKeyboard", {}, "Keyboard");
    platform::OptionButton* joystick = window_->addOptionButton("optJoystick", {}, "Joystick");
    keyboard->setSelected(true);
    EXPECT_TRUE(keyboard->isSelected());
    joystick->setSelected(true);
    EXPECT_TRUE(joystick->isSelected());
    EXPECT_FALSE(keyboard->isSelected());
    joystick->setSelected(false);
    EXPECT_FALSE(joystick->isSelected());

    TempFolder folder;
    for (const char* name : {"b.trv", "GAME.TRV", "a.Trv", "notes.txt", "c.trv.bak"})
        folder.write(name, "x");
    platform::FileList* files = window_->addFileList("fileGames", Rect{120, 840, 2295, 2820});
    files->setFolder(folder.path().string(), "*.trv");
    EXPECT_EQ(files->names(), (std::vector<std::string>{"a.Trv", "b.trv", "GAME.TRV"}));
    QListWidget* list = child<QListWidget>("fileGames");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(files->selectedName(), "");
    files->select("GAME.TRV");
    EXPECT_EQ(files->selectedName(), "GAME.TRV");
    list->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);  // as a click does
    EXPECT_EQ(files->selectedName(), "b.trv");
    files->select("");
    EXPECT_EQ(files->selectedName(), "");
}

TEST_F(QtWindowTest, an_exception_from_a_handler_comes_out_of_process_events) {
    platform::Button* button = window_->addButton("cmdThrow", {}, "Throw");
    int clicks = 0;
    button->onClick([&clicks] { throw std::runtime_error("click " + std::to_string(++clicks)); });
    // Two failures inside Qt's signal delivery before any return: each comes out, in order.
    child<QPushButton>("cmdThrow")->click();
    child<QPushButton>("cmdThrow")->click();
    for (const char* expected : {"click 1", "click 2"}) {
        try {
            platform_.processEvents();
            ADD_FAILURE() << expected << " was lost";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), expected);
        }
    }
    EXPECT_NO_THROW(platform_.processEvents());
    EXPECT_THROW(button->click(), std::runtime_error);  // called directly: no holding back
}

TEST_F(QtWindowTest, the_message_box_has_the_text_the_title_and_only_ok) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), "Can't");
        EXPECT_EQ(box->text(), "Please select a game.\nsecond line");
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    });
    platform_.messageBox("Please select a game.\r\nsecond line", "Can't");
    EXPECT_TRUE(seen);
}

// A game's text of megabytes would exceed what the X server takes in one request: captions,
// labels, buttons and each line of a box show at most 1,000 characters, and the program keeps
// the whole text.
// A label right of its window's area (the game screen's read-outs) is not seen: its changes
// cost the toolkit nothing until the window grows over it, when it shows the latest text.
TEST_F(QtWindowTest, a_label_outside_its_window_shows_its_latest_text_once_inside) {
    auto menu = platform_.createWindow("frmMainMenu");
    QWidget& form = static_cast<QtWindow&>(*menu).widget();
    menu->setBorderStyle(platform::BorderStyle::Sizable);
    menu->setInnerSize(4065, 3975);  // 271 x 265
    platform::Label* outside = menu->addLabel("lblTimer", Rect{4500, 480, 1215, 375});
    platform::Label* inside = menu->addLabel("lblScore", Rect{360, 0, 2175, 375});
    menu->show();
    QLabel* shownOutside = form.findChild<QLabel*>(QStringLiteral("lblTimer"));
    QLabel* shownInside = form.findChild<QLabel*>(QStringLiteral("lblScore"));
    ASSERT_TRUE(shownOutside && shownInside);
    for (const char* text : {"1.000", "1.033", "1.067"}) {
        outside->setText(text);
        inside->setText(text);
        EXPECT_EQ(outside->text(), text);
        EXPECT_EQ(shownInside->text(), QString::fromLatin1(text));
    }
    EXPECT_EQ(shownOutside->text(), QString()) << "the toolkit lays out and repaints for a label no one sees";
    form.resize(400, 265);  // as the user widens the window
    EXPECT_EQ(shownOutside->text(), QStringLiteral("1.067"));
    outside->setText("2.000");
    EXPECT_EQ(shownOutside->text(), QStringLiteral("2.000"));
}

TEST_F(QtWindowTest, long_texts_are_cut_for_display_only) {
    const std::string huge(3 << 20, 'N');
    const QString cut = QString(1000, QLatin1Char('N')) + QStringLiteral("...");
    // Characters are counted, not UTF-16 units: U+1F600 (two of them) is the thousandth.
    const std::string smiles = std::string(999, 'a') + "\xF0\x9F\x98\x80" + "tail";
    platform::Label* label = window_->addLabel("lblTitle", Rect{0, 0, 2000, 375});
    platform::Button* button = window_->addButton("cmdPlay", Rect{0, 400, 1200, 495}, huge);
    label->setText(huge);
    window_->show();  // a screen's caption is the stage's while it is shown
    window_->setCaption(huge);
    EXPECT_EQ(child<QLabel>("lblTitle")->text(), cut);
    EXPECT_EQ(label->text(), huge);
    EXPECT_EQ(child<QPushButton>("cmdPlay")->text(), cut);
    EXPECT_EQ(button->caption(), huge);
    EXPECT_EQ(static_cast<QtWindow&>(*window_).topLevel().windowTitle(), cut);
    EXPECT_EQ(window_->caption(), huge);
    label->setText(std::string(1000, 'x'));
    EXPECT_EQ(child<QLabel>("lblTitle")->text(), QString(1000, QLatin1Char('x')));
    label->setText(smiles);
    EXPECT_EQ(child<QLabel>("lblTitle")->text(),
              QString(999, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("..."));

    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->text(), cut + QStringLiteral("\nshort\n") + cut);
        EXPECT_EQ(box->windowTitle(), cut);
        box->button(QMessageBox::Ok)->click();
    });
    platform_.messageBox(huge + "\r\nshort\n" + huge, huge);
    EXPECT_TRUE(seen);
}

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST_F(QtWindowTest, an_idle_event_pump_neither_blocks_nor_spins) {
    window_->show();
    const std::int64_t start = platform_.nowMs();
    const double cpuStart = processSeconds();
    int passes = 0;
    while (platform_.nowMs() - start < 1000) {
        platform_.processEvents();
        ++passes;
    }
    const double cpu = processSeconds() - cpuStart;
    EXPECT_GE(passes, 5) << "the pump waited too long with nothing to do";
    EXPECT_LT(cpu, 0.3) << "an idle pump spent " << cpu << " s of processor time in 1 s";
}

}  // namespace
}  // namespace tarvo::qt::test

namespace tarvo::qt::test {
namespace {

// The title as the X server holds it (what a window manager shows), read with xdotool.
std::string xWindowTitle(WId id) {
    const std::string command = "xdotool getwindowname " + std::to_string(id) + " 2>/dev/null";
    std::string title;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) title += buffer;
        pclose(pipe);
    }
    if (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
}

// A game without a name has an empty caption; Qt alone would show the program's name there.
TEST_F(QtWindowTest, the_caption_reaches_the_window_system_also_when_empty) {
    if (!onX11() || std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs X";
    window_->setCaption("");
    window_->show();
    platform_.processEvents();
    const WId id = static_cast<QtWindow&>(*window_).topLevel().winId();
    EXPECT_TRUE(waitUntil(platform_, [&] { return xWindowTitle(id).empty(); }, 3000))
        << "title: " << xWindowTitle(id);
    window_->setCaption("Harbor Run");
    EXPECT_TRUE(waitUntil(platform_, [&] { return xWindowTitle(id) == "Harbor Run"; }, 3000));
    window_->setCaption("");
    EXPECT_TRUE(waitUntil(platform_, [&] { return xWindowTitle(id).empty(); }, 3000))
        << "title: " << xWindowTitle(id);
}

}  // namespace
}  // namespace tarvo::qt::test
