// The window of a balloon tooltip: a title with an optional icon above a
// text wrapped at a maximum width, in a rounded balloon (or a plain box when
// the balloon style is off). It only draws; cTooltips decides when it shows.
#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>

namespace frame {

class TooltipBalloon : public QWidget {
    Q_OBJECT
public:
    TooltipBalloon();

    void setBalloon(bool balloon) { balloon_ = balloon; }
    // 0 none, 1 information, 2 warning, 3 error.
    void setTitle(const QString& title, int icon);
    void setText(const QString& text) { text_ = text; }
    void setMaxTextWidth(int width) { maxTextWidth_ = width; }
    void setColours(const QColor& back, const QColor& text);
    void setMargins(const QMargins& margins) { margins_ = margins; }

    const QString& title() const { return title_; }
    int icon() const { return icon_; }
    const QString& text() const { return text_; }

    // The size the balloon takes for its title and text.
    QSize layoutSize() const;
    // The balloon's frame around a text area, in both directions.
    QSize enlarged(QSize textArea) const;
    QSize shrunk(QSize balloonSize) const;
    QSize measure(const QString& text) const;

    // Sizes itself and shows at a screen position, just below and right of it.
    void popUpAt(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int wrapWidth() const;

    bool balloon_ = true;
    QString title_;
    int icon_ = 0;
    QString text_;
    int maxTextWidth_ = -1;
    QColor back_;
    QColor ink_;
    QMargins margins_;
};

} // namespace frame
