#include "body.h"

#include "fourps.h"

Body::Body(QWidget *parent) : QMainWindow(parent)
{
    setupUi(this);
    // The fixed title, untranslated, so it reads the same in both languages.
    setWindowTitle("korvane");
    panel = new FourPs(nullptr);
    bodyLayout->addWidget(panel);
}
