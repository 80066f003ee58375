// Registration of the rows' images: the choice every map applies first, and the dialog's
// search for shifts on the runner.
#include "fourps.h"

#include <QPointer>
#include <QPushButton>

#include "a2ddata.h"
#include "registrationdialog.h"

// The button goes in row ePoints.size() + 1 of CLayout, spanning columns 1 to 4.
void FourPs::buildRegistrationButton()
{
    registrationButton = new QPushButton(tr("Registration..."), FourPsFiles);
    registrationButton->setToolTip(tr("Find and undo the drift of the rows' images against a reference row"));
    CLayout->addWidget(registrationButton, ePoints.size() + 1, 1, 1, 4);
    connect(registrationButton, &QPushButton::clicked, this, &FourPs::chooseRegistration);
}

// The dialog is made once and kept, and later calls only show, raise and activate it. Its choice
// is set from registrationChoice only when it is created.
void FourPs::chooseRegistration()
{
    if (!registrationView) {
        registrationView = new RegistrationDialog(this);
        connect(registrationView, &RegistrationDialog::registerRequested, this,
                [this](const RegistrationChoice &choice) {
                    // The preview's answer comes later, from the runner; the QPointer lets that
                    // answer be dropped if the dialog was deleted in the meantime.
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

// Stores the applied choice, then recalculates through calcBoth.
void FourPs::setRegistration(const RegistrationChoice &choice)
{
    registrationChoice = choice;
    // Without a registration the rows registered last are of no more use.
    if (!choice.given)
        lastRegistered.reset();
    calcBoth();
}

// A cached registration: the inputs it ran on, their registered copy and the result, so that
// registerRows can skip Registration::run when nothing it reads has changed.
struct FourPs::RegisteredRows
{
    RegistrationChoice choice;
    AnalysisInputs rows;       // as they came: what decides the registration
    AnalysisInputs registered; // the same, registered
    RegistrationResult result;

    // What Registration::run reads of the inputs: the rows taking part, their energies and
    // images (the same memory, not only equal values), and the edge that picks the reference.
    bool sameAs(const AnalysisInputs &in, const RegistrationChoice &c) const
    {
        // Choices are compared through their JSON form, so equal JSON counts as the same choice.
        if (c.toJson() != choice.toJson() || in.edgeEnergy != rows.edgeEnergy)
            return false;
        for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
            const RowInput &a = in.rows[i];
            const RowInput &b = rows.rows[i];
            if (a.use != b.use || a.hasEnergy != b.hasEnergy || a.energy != b.energy || bool(a.image) != bool(b.image))
                return false;
            if (!a.image)
                continue;
            const A2DData &x = *a.image;
            const A2DData &y = *b.image;
            // This compares memory identity, not content: a row reloaded with equal pixels still
            // misses the cache.
            if (x.nx != y.nx || x.ny != y.ny || x.pixels.constData() != y.pixels.constData() ||
                x.pixels.size() != y.pixels.size() || x.plane.constData() != y.plane.constData() ||
                x.plane32.constData() != y.plane32.constData())
                return false;
        }
        return true;
    }
};

// On a cache hit, only the images come from the registered copy; the other inputs stay those of
// analysis, and made is left untouched. On a miss, a failed run returns false with analysis and
// made unchanged, and a successful run stores a new cache in made.
bool FourPs::registerRows(Analysis &analysis, const RegistrationChoice &choice,
                          const std::shared_ptr<const RegisteredRows> &last,
                          std::shared_ptr<const RegisteredRows> &made, RegistrationResult &result)
{
    AnalysisInputs in = analysis.inputs();
    if (last && last->sameAs(in, choice)) {
        result = last->result;
        for (int i = 0; i < AnalysisInputs::kRowCount; ++i)
            in.rows[i].image = last->registered.rows[i].image;
        analysis = Analysis(std::move(in));
        return true;
    }
    auto kept = std::make_shared<RegisteredRows>();
    kept->choice = choice;
    kept->rows = in;
    // Registration::run changes in in place, which is why kept->rows is copied from it before this
    // call.
    result = Registration::run(in, choice);
    if (!result.ok())
        return false;
    kept->registered = in;
    kept->result = result;
    made = std::move(kept);
    analysis = Analysis(std::move(in));
    return true;
}

// Runs as Map work under one fixed key, so a newer preview supersedes an older one. The inputs are
// read in start, before the returned work runs, and that work touches only the copy held in run.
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
        // A newer request answers instead.
        if (how == WorkRunner::End::Superseded)
            return;
        // done is false for any end other than Done; the callback still receives the run.
        run->done = how == WorkRunner::End::Done;
        done(*run);
    };
    runner->submit(std::move(r));
}
