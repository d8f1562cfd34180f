// The device page's settings fields are bound to the draft by the core's value table: every
// setting's row names a field of the form, typing into it changes that setting in the draft,
// the draft's value is shown in it, and it is marked while it differs from the module.
#include "support/AppHarness.h"

#include "controller/SettingsBinder.h"
#include "settings/NamedValues.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

class TestSettingsBinder : public QObject
{
    Q_OBJECT
private slots:
    void everySettingsRowIsBoundToItsField()
    {
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        QVERIFY(h.connectModule());
        SettingsDraft &draft = h.controller->draft();
        h.device().modes().doIndBCAP(nullptr); // each tube its own value
        h.device().modes().doIndBCI(nullptr);
        h.device().modes().doEditFC(nullptr);
        int bound = 0;
        for (const named::NamedValue &row : named::kNamedValues) {
            auto *edit = h.window->findChild<QLineEdit *>(QLatin1StringView(row.control));
            QVERIFY2(edit, row.control);
            if (row.kind != named::Kind::Setting)
                continue;
            ++bound;
            const eeprom::Field field = *row.field;
            QCOMPARE(h.device().binder().edit(field), edit);
            QVERIFY2(h.device().binder().hint(field), row.key);
            // Typing goes into this setting only, and the field is marked as unsent.
            const SettingsDraft::Snapshot before = draft.snapshot();
            const int typed = draft.value(field) + 1;
            edit->selectAll();
            QTest::keyClicks(edit, QString::number(typed));
            QCOMPARE(draft.value(field), typed);
            SettingsDraft::Snapshot expected = before;
            expected.values[std::size_t(std::find(SettingsDraft::kFields.begin(), SettingsDraft::kFields.end(), field)
                                        - SettingsDraft::kFields.begin())] = typed;
            QVERIFY2(draft.snapshot() == expected, row.key);
            QVERIFY2(edit->font().bold(), row.key);
            // The draft's value is shown; back at the module's, the mark goes.
            draft.step(draft.snapshot(), before);
            QCOMPARE(edit->text(), QString::number(draft.value(field)));
            QVERIFY2(!edit->font().bold(), row.key);
        }
        QCOMPARE(bound, int(h.device().binder().fields().size()));
    }
};

QTEST_MAIN(TestSettingsBinder)
#include "test_settings_binder.moc"
