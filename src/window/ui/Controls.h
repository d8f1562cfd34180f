#pragma once
// Thin control classes over the Qt widgets: the only way the controller acts on the window.
#include <QString>
#include <QWidget> // widget() is passed on as an action's sender

class QAbstractButton;
class RowsModel;
class QComboBox;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QTabWidget;

class Control
{
public:
    explicit Control(QWidget *widget) : widget_(widget) {}
    void setEnabled(bool enabled);
    bool isEnabled() const;
    void setHidden(bool hidden);
    bool isHidden() const;
    QWidget *widget() const { return widget_; }

private:
    QWidget *widget_;
};

// The two text colours of the window's vocabulary. "White" is the locked look: it is drawn in a
// muted tone taken from the current palette, so a locked value stays readable on light and dark
// themes; "Black" is the palette's normal text colour.
enum class TextColor { White, Black };

class TextField : public Control
{
public:
    explicit TextField(QLineEdit *edit);
    QString stringValue() const;
    void setStringValue(const QString &text);
    int intValue() const;
    void setIntValue(int value);
    void setEditable(bool editable);
    bool isEditable() const;
    void setSelectable(bool selectable);
    bool isSelectable() const { return selectable_; }
    void setBezeled(bool bezeled);
    bool isBezeled() const { return bezeled_; }
    void setTextColor(TextColor color);
    TextColor textColor() const { return color_; }
    void becomeFirstResponder();
    QLineEdit *lineEdit() const { return edit_; }

private:
    void applyStyle();
    QLineEdit *edit_;
    bool editable_ = true;
    bool selectable_ = true;
    bool bezeled_ = true;
    TextColor color_ = TextColor::Black;
};

// A push button; toggle buttons are checkable and carry a state (0 off, 1 on).
class Button : public Control
{
public:
    explicit Button(QAbstractButton *button);
    int state() const;
    void setState(int state);
    QAbstractButton *button() const { return button_; }

private:
    QAbstractButton *button_;
};

class ComboBox : public Control
{
public:
    explicit ComboBox(QComboBox *combo);
    int indexOfSelectedItem() const;
    void selectItemAtIndex(int index);
    QComboBox *comboBox() const { return combo_; }

private:
    QComboBox *combo_;
};

class TabView : public Control
{
public:
    explicit TabView(QTabWidget *tabs);
    void selectTabViewItemAtIndex(int index);
    int indexOfSelectedTabViewItem() const;

private:
    QTabWidget *tabs_;
};

// A list of rows whose texts come from a model over the controller's data.
class TableView : public Control
{
public:
    TableView(QListView *view, RowsModel *model);
    int selectedRow() const;
    void selectRow(int row);
    void reloadData();
    QListView *listView() const { return view_; }

private:
    QListView *view_;
    RowsModel *model_;
};

// A multi-line text area. The control keeps the exact text itself (the widget may normalise
// line ends), so what is read back is byte for byte what was set or appended.
class TextView : public Control
{
public:
    explicit TextView(QPlainTextEdit *edit);
    const QString &string() const { return text_; }
    void setString(const QString &text);
    void appendString(const QString &text);
    void scrollToEnd();
    // A hidden view's text waits here: the view is filled once when it is shown.
    void setHidden(bool hidden);

private:
    QPlainTextEdit *edit_;
    QString text_;
    bool viewStale_ = false;
};
