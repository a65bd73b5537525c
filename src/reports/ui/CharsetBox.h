#pragma once

#include <QComboBox>
#include <QLabel>
#include <QToolBar>

namespace pellmora {

// The "Charset:" label and the editable charset list of a report window's charset toolbar.
inline QComboBox* AddCharsetBox(QToolBar* bar) {
    bar->addWidget(new QLabel("Charset:", bar));
    auto* box = new QComboBox(bar);
    box->setObjectName("CharsetBox");
    box->setEditable(true);
    box->addItems({"iso-8859-1", "windows-1251"});
    box->setMinimumContentsLength(14);
    bar->addWidget(box);
    return box;
}

}  // namespace pellmora
