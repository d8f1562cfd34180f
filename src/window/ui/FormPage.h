#pragma once
// A page of the window whose controls come from a form of its own, built when the page is first
// shown or one of its controls is first used: start-up builds only what its first frame shows.
#include <QPointer>
#include <QStringView>
#include <QWidget>
#include <functional>

class Control;

class FormPage : public QWidget
{
    Q_OBJECT
public:
    explicit FormPage(QWidget *parent = nullptr);

    // How the form is set up in the page's content widget (a Designer form's setupUi).
    void setForm(std::function<void(QWidget *content)> setup) { setup_ = std::move(setup); }
    bool isBuilt() const { return content_ != nullptr; }
    // Builds the form now if it was not built yet: sets it up, finds every outlet by its object
    // name, then emits built() for the pages to bind the controls and show what they hold.
    void build();
    // The content widget the form was set up in; null before the page is built.
    QWidget *content() const { return content_; }
    // The outlet made with this object name, or null; finding it does not build the page. The
    // tests and benchmarks reach a page's controls this way; the window goes through the
    // page's functions.
    Control *outlet(QStringView name) const;

signals:
    void built();

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class Control;
    void addOutlet(Control *control) { outlets_.append(control); }
    void removeOutlet(Control *control) { outlets_.removeOne(control); }

    std::function<void(QWidget *)> setup_;
    QWidget *content_ = nullptr;
    QList<Control *> outlets_;
    bool building_ = false;
};
