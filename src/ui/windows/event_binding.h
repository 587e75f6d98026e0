// A widget's events handed to a plain function: the one small class the bindings need, so
// that their handlers stay free functions over the application state.
#pragma once

#include <QObject>
#include <functional>

class QEvent;
class QWidget;

namespace pellomar {

class EventBinding : public QObject {
  public:
    // True from the handler: the event is taken and goes no further.
    using Handler = std::function<bool(QEvent& event)>;

    // Owned by the widget.
    EventBinding(QWidget* widget, Handler handler);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Handler handler_;
};

} // namespace pellomar
