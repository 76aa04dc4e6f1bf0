#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace tarvok {

// The text cursor stops blinking once nobody has touched keyboard or mouse
// for a while (RUHE), and blinks again with the next input, as GTK's text
// fields do.
// A blinking cursor repaints its field twice a second for as long as the
// window is open; a station that waits for hours for the next kit would
// spend more on that than on everything else it does while idle.
//
// Watches the input of the whole application, on the window's thread; the
// blink time is the application's (QStyleHints), so this is the one place
// that sets it.
class SchreibmarkenRuhe : public QObject {
public:
    static constexpr std::chrono::milliseconds RUHE{10000};

    explicit SchreibmarkenRuhe(std::chrono::milliseconds ruhe = RUHE);
    ~SchreibmarkenRuhe() override;
    SchreibmarkenRuhe(const SchreibmarkenRuhe&) = delete;
    SchreibmarkenRuhe& operator=(const SchreibmarkenRuhe&) = delete;

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void ruhen();

    std::chrono::milliseconds ruhe_;
    QTimer uhr_;
    int blinkzeit_ = 0; // the system's, kept while the cursor rests
    bool ruht_ = false;
};

} // namespace tarvok
