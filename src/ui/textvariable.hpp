#pragma once

#include <QString>

namespace tarvok {

// The text a label or entry field shows, used like a variable. Reading and
// writing go straight to the widget, so there is no second copy that could
// drift from what the operator sees.
template <class Widget>
class Textvariable {
public:
    Textvariable() = default;
    explicit Textvariable(Widget* widget) : widget_(widget) {}

    QString lesen() const { return widget_->text(); }
    void setzen(const QString& text) const { widget_->setText(text); }

private:
    Widget* widget_ = nullptr;
};

} // namespace tarvok
