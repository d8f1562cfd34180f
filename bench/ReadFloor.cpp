#include "ReadFloor.h"

#include "BenchApp.h"

#include "eeprom/DumpReader.h"
#include "programmer/ProgrammerCommands.h"

#include <QLineEdit>

std::optional<double> ReadFloor::read()
{
    QLineEdit &message = *floor_.window.ui.txtMessage;
    message.clear();
    settleWindow();
    const BenchClock::time_point start = BenchClock::now();
    BenchApplication::lastFrameEnd = start;
    const std::optional<QString> output = runThroughLoop(programmer::argumentsFor(programmer::Command::ReadAll));
    EepromImage image{};
    if (!output || !eeprom::readDump(*output, image))
        return std::nullopt;
    floor_.fill(image);
    message.setText(QStringLiteral("Connected"));
    const BenchClock::time_point shown = BenchClock::now();
    settleWindow(); // its quiet wait comes after the last frame and is not counted
    return std::chrono::duration<double>(std::max(shown, BenchApplication::lastFrameEnd) - start).count();
}
