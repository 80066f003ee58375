// Registration of the rows' images: the choice every map applies first, and the dialog's
// search for shifts on the runner.
#include "fourps.h"

#include <QPointer>
#include <QPushButton>

#include "registrationdialog.h"

void FourPs::buildRegistrationButton()
{
    registrationButton = new QPushButton(tr("Registration..."), FourPsFiles);
    registrationButton->setToolTip(tr("Find and undo the drift of the rows' images against a reference row"));
    CLayout->addWidget(registrationButton, ePoints.size() + 1, 1, 1, 4);
    connect(registrationButton, &QPushButton::clicked, this, &FourPs::chooseRegistration);
}

void FourPs::chooseRegistration()
{
    if (!registrationView) {
        registrationView = new RegistrationDialog(this);
        connect(registrationView, &RegistrationDialog::registerRequested, this,
                [this](const RegistrationChoice &choice) {
                    QPointer<RegistrationDialog> view = registrationView;
                    previewRegistration(choice, [view](const RegistrationRun &run) {
                        if (view)
                            view->showRun(run.done, run.before, run.after, run.result);
                    });
                });
        connect(registrationView, &RegistrationDialog::applied, this, &FourPs::setRegistration);
        registrationView->setChoice(registrationChoice);
    }
    registrationView->show();
    registrationView->raise();
    registrationView->activateWindow();
}

void FourPs::setRegistration(const RegistrationChoice &choice)
{
    registrationChoice = choice;
    calcBoth();
}

bool FourPs::registerRows(Analysis &analysis, const RegistrationChoice &choice, RegistrationResult &result)
{
    AnalysisInputs in = analysis.inputs();
    result = Registration::run(in, choice);
    if (!result.ok())
        return false;
    analysis = Analysis(std::move(in));
    return true;
}

void FourPs::previewRegistration(const RegistrationChoice &choice, std::function<void(const RegistrationRun &)> done)
{
    auto run = std::make_shared<RegistrationRun>();
    WorkRunner::Request r;
    r.kind = WorkRunner::Kind::Map;
    r.key = QStringLiteral("registration");
    r.start = [this, choice, run](WorkProgress &progress) -> WorkRunner::Work {
        // The rows as they stand when the search begins.
        run->before = std::make_shared<const AnalysisInputs>(inputs());
        progress.report(1, 0, tr("Registering the rows' images"));
        return [choice, run](WorkProgress &) {
            AnalysisInputs in = *run->before;
            run->result = Registration::run(in, choice);
            run->after = std::make_shared<const AnalysisInputs>(std::move(in));
        };
    };
    r.end = [run, done = std::move(done)](WorkRunner::End how) {
        run->done = how == WorkRunner::End::Done;
        done(*run);
    };
    runner->submit(std::move(r));
}
