#pragma once
// Thin control classes over the Qt widgets: the only way the controller acts on the window.
// A control on a page built on first show (FormPage) is found by its object name when the page
// is built; using it before then builds the page.
#include <QPointer>
#include <QString>
#include <QWidget> // widget() is passed on as an action's sender

#include <functional>

class FormPage;
class QAbstractButton;
class RowsModel;
class QComboBox;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QStackedWidget;

class Control
{
public:
    explicit Control(QWidget *widget) : widget_(widget) {}
    // The control named so on the page's form, found when the page is built.
    Control(FormPage &page, const char *name);
    virtual ~Control();
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    void setEnabled(bool enabled);
    bool isEnabled() const;
    void setHidden(bool hidden);
    bool isHidden() const;
    // The widget; a page not built yet is built first.
    QWidget *widget() const;
    // Whether the widget exists: false only for a control of a page not built yet.
    bool isBuilt() const { return widget_ != nullptr; }
    QString outletName() const { return QString::fromLatin1(name_); }

protected:
    // The page's form is built: the control takes its widget.
    virtual void attach(QWidget *widget) { widget_ = widget; }

private:
    friend class FormPage;
    QWidget *widget_ = nullptr;
    QPointer<FormPage> page_;
    const char *name_ = nullptr;
};

// The two text colours of the window's vocabulary. "White" is the locked look: it is drawn in a
// muted tone taken from the current palette, so a locked value stays readable on light and dark
// themes; "Black" is the palette's normal text colour.
enum class TextColor { White, Black };

class TextField : public Control
{
public:
    explicit TextField(QLineEdit *edit);
    TextField(FormPage &page, const char *name) : Control(page, name) {}
    QString stringValue() const;
    void setStringValue(const QString &text);
    int intValue() const;
    void setIntValue(int value);
    void setEditable(bool editable);
    bool isEditable() const;
    void setSelectable(bool selectable);
    bool isSelectable() const;
    void setBezeled(bool bezeled);
    bool isBezeled() const;
    void setTextColor(TextColor color);
    TextColor textColor() const;
    void becomeFirstResponder();
    QLineEdit *lineEdit() const;

protected:
    void attach(QWidget *widget) override;

private:
    void applyStyle();
    QLineEdit *edit_ = nullptr;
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
    Button(FormPage &page, const char *name) : Control(page, name) {}
    int state() const;
    void setState(int state);
    QAbstractButton *button() const;
};

class ComboBox : public Control
{
public:
    explicit ComboBox(QComboBox *combo);
    ComboBox(FormPage &page, const char *name) : Control(page, name) {}
    int indexOfSelectedItem() const;
    void selectItemAtIndex(int index);
    QComboBox *comboBox() const;
};

class TabView : public Control
{
public:
    explicit TabView(QStackedWidget *pages);
    void selectTabViewItemAtIndex(int index);
    int indexOfSelectedTabViewItem() const;

private:
    QStackedWidget *pages_;
};

// A list of rows whose texts come from a model over the controller's data.
class TableView : public Control
{
public:
    using RowCount = std::function<int()>;
    using RowText = std::function<QString(int)>;
    // The list asks the controller for its rows; its model is made with the list.
    TableView(FormPage &page, const char *name, RowCount rowCount, RowText rowText)
        : Control(page, name), rowCount_(std::move(rowCount)), rowText_(std::move(rowText))
    {
    }
    int selectedRow() const;
    void selectRow(int row);
    // The rows are read again from the controller; a list not built yet reads them when it is.
    void reloadData();
    QListView *listView() const;
    // The list's model: null until the list is built.
    RowsModel *model() const { return model_; }

protected:
    void attach(QWidget *widget) override;

private:
    RowCount rowCount_;
    RowText rowText_;
    RowsModel *model_ = nullptr;
};

// A multi-line text area. The control keeps the exact text itself (the widget may normalise
// line ends), so what is read back is byte for byte what was set or appended.
class TextView : public Control
{
public:
    explicit TextView(QPlainTextEdit *edit);
    TextView(FormPage &page, const char *name) : Control(page, name) {}
    const QString &string() const { return text_; }
    void setString(const QString &text);
    void appendString(const QString &text);
    void scrollToEnd();
    // A hidden view's text waits here: the view is filled once when it is shown. A view of a
    // page not built yet counts as hidden, and hiding it does not build it.
    void setHidden(bool hidden);
    bool isHidden() const { return !isBuilt() || Control::isHidden(); }

protected:
    void attach(QWidget *widget) override;

private:
    QPlainTextEdit *edit_ = nullptr;
    QString text_;
    bool viewStale_ = false;
};
