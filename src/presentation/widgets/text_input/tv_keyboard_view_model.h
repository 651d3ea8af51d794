#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "domain/tv_focus/tv_keyboard.h"

namespace kestro {

// The on-screen keyboard's panel over a copy of the opening field's text: its rows, labels and
// preview, and the presses that edit the text. Each edit that changes the text is announced, so
// the field keeps it whatever way the keyboard closes.
class TVKeyboardViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once when the panel opens (the caret goes to the end), then edited here.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    // "text", "url", "host" or "number".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(bool obscureText READ obscureText WRITE setObscureText NOTIFY changed)
    Q_PROPERTY(bool obscured READ obscured NOTIFY changed)
    // The rows' keys (0 for the context row) and their slot counts: [{"key", "count"}]. It changes
    // only with the layout, so the keys keep their focus while labels change.
    Q_PROPERTY(QVariantList layout READ layout NOTIFY layoutChanged)
    // Counts every change, for bindings over keyAt().
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString initialKey READ initialKey NOTIFY changed)
    // The preview's text on either side of the caret, masked per grapheme cluster.
    Q_PROPERTY(QString beforeCaret READ beforeCaret NOTIFY changed)
    Q_PROPERTY(QString afterCaret READ afterCaret NOTIFY changed)
public:
    explicit TVKeyboardViewModel(QObject* parent = nullptr);

    QString text() const { return value_.text; }
    void setText(const QString& text);
    QString kind() const;
    void setKind(const QString& kind);
    bool obscureText() const { return obscureText_; }
    void setObscureText(bool obscure);
    bool obscured() const { return model_->obscured(); }
    QVariantList layout() const;
    int revision() const { return revision_; }
    // One slot: {"label", "icon", "style", "on", "isKey", "isGap", "width", "repeats",
    // "actsOnRelease"}.
    Q_INVOKABLE QVariantMap keyAt(int rowKey, int index) const;
    QString initialKey() const { return model_->initialKey(); }
    QString beforeCaret() const;
    QString afterCaret() const;

    // Presses the slot of a row; answers "done" or "useSystemIme" when the keyboard is to close
    // with that outcome, else "".
    Q_INVOKABLE QString press(int rowKey, int index);
    // A key of a physical keyboard that no key took.
    Q_INVOKABLE bool typeKey(int key, const QString& text, bool pressed, bool autoRepeat);

signals:
    void changed();
    void layoutChanged();
    void textEdited(const QString& text);

private:
    void rebuild();
    void touch();
    std::optional<TVKeySlot> slotAt(int rowKey, int index) const;
    QString masked(const QString& text) const;

    TextEditingValue value_;
    TVKeyboardKind kind_ = TVKeyboardKind::text;
    bool obscureText_ = false;
    std::unique_ptr<TVKeyboardPanelModel> model_;
    int revision_ = 0;
};

// The select key on one on-screen key, for the key's QML: presses on key-down (or release), and
// repeats while held for Backspace and the caret keys.
class TVKeyPressHandler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool repeats MEMBER repeats_ NOTIFY changed)
    Q_PROPERTY(bool actsOnRelease MEMBER actsOnRelease_ NOTIFY changed)
    Q_PROPERTY(bool down READ down NOTIFY downChanged)
public:
    explicit TVKeyPressHandler(QObject* parent = nullptr) : QObject(parent) {}

    bool down() const { return press_ && press_->pressed(); }
    // Takes the select keys (every phase); other keys pass.
    Q_INVOKABLE bool handleKey(int key, bool pressed, bool autoRepeat);
    Q_INVOKABLE void tap();
    Q_INVOKABLE void focusLost();

signals:
    void changed();
    void downChanged();
    void activated();

private:
    TVKeyPress& press();

    bool repeats_ = false;
    bool actsOnRelease_ = false;
    std::unique_ptr<TVKeyPress> press_;
};

} // namespace kestro
