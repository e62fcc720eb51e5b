// The daily schedule: television on, television off and computer off at a time of day.
#include "tlg.h"

#include "maskedit.h"
#include "rbcheckbox.h"

#include "schedule/powercontrol.h"
#include "schedule/schedulerule.h"
#include "schedule/timeseparator.h"
#include "tvlink/commands.h"


void TLG::setupSchedule()
{
    // Timer2 runs from creation and is never stopped; the entries start unarmed at "00:00" every
    // time (nothing of the schedule is saved), which the controls already are when created.
}

void TLG::Timer2Timer(QObject *)
{
    using Action = ScheduleRule::Action;
    const auto entry = [this](Action action) -> std::pair<RbCheckBox *, MaskEdit *> {
        switch (action) {
        case Action::TelevisionOn:
            return {RbCheckBox2, MaskEdit1};
        case Action::TelevisionOff:
            return {RbCheckBox3, MaskEdit2};
        case Action::PowerOff:
            break;
        }
        return {RbCheckBox4, MaskEdit3};
    };

    const QString clock = ScheduleRule::clockText(now().time(), TimeSeparator::system());
    ScheduleRule::tick(
        clock,
        [&](Action action) {
            const auto [box, field] = entry(action);
            return ScheduleRule::Entry{box->isChecked(), field->maskedText()};
        },
        [this](Action action) {
            switch (action) {
            case Action::TelevisionOn:
                SendCommand(Commands::powerOn(TvId));
                break;
            case Action::TelevisionOff:
                SendCommand(Commands::powerOff(TvId));
                break;
            case Action::PowerOff:
                // When this tick runs inside another frame's pump, the television's frames above are
                // only queued; the power-off waits until they are on the line.
                link().whenIdle([] { ShutdownComputer(ScheduleRule::kPowerOffFlags); });
                break;
            }
        },
        [&](Action action) { entry(action).first->setChecked(false); });
}
