#pragma once
// Keeps the desk's captions right to left in any host. Qt's styles draw a
// check box's, radio button's or push button's caption in the direction of
// the whole application, not of the widget, so in a host that leaves its
// application left to right "משטח?" is drawn "?משטח". The keeper gives
// every widget under the desk (windows it opens included) a style that
// draws in the widget's own direction.

class QWidget;

namespace nv {

// Watches `root` and everything created under it from now on.
void keepCaptionsInWidgetDirection(QWidget *root);

} // namespace nv
