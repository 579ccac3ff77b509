#include "shell/RightToLeft.h"

#include <QApplication>
#include <QChildEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

namespace nv {

namespace {

// The painter takes the direction of the option it draws, which the
// widget filled in from its own direction.
class WidgetDirectionStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement e, const QStyleOption *opt, QPainter *p, const QWidget *w) const override
    {
        const Qt::LayoutDirection before = p->layoutDirection();
        p->setLayoutDirection(opt->direction);
        QProxyStyle::drawControl(e, opt, p, w);
        p->setLayoutDirection(before);
    }
    void drawComplexControl(ComplexControl c, const QStyleOptionComplex *opt, QPainter *p, const QWidget *w) const override
    {
        const Qt::LayoutDirection before = p->layoutDirection();
        p->setLayoutDirection(opt->direction);
        QProxyStyle::drawComplexControl(c, opt, p, w);
        p->setLayoutDirection(before);
    }
};

// One style for the whole process, made on first use over the style the
// application has then.
QStyle *widgetDirectionStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new WidgetDirectionStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

class Keeper : public QObject {
public:
    explicit Keeper(QObject *parent) : QObject(parent) {}

    void watch(QWidget *w)
    {
        w->installEventFilter(this);
        if (w->style() != widgetDirectionStyle())
            w->setStyle(widgetDirectionStyle());
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A child is announced while it is still being built; it gets the
        // style when it is first polished, before it is ever shown.
        if (e->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(e)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        } else if (e->type() == QEvent::Polish && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (w->style() != widgetDirectionStyle())
                w->setStyle(widgetDirectionStyle());
        }
        return false;
    }
};

} // namespace

void keepCaptionsInWidgetDirection(QWidget *root)
{
    auto *keeper = new Keeper(root);
    keeper->watch(root);
    for (QWidget *w : root->findChildren<QWidget *>())
        keeper->watch(w);
}

} // namespace nv
