#pragma once

#include <QWidget>

class QCloseEvent;
class QTreeWidget;

namespace pellmora {

class TIniConfig;

// "&Codec list...": the codecs the media library knows.
class TfrmCodecs : public QWidget {
    Q_OBJECT
public:
    // version, codecs: the library's own texts ("Info_Version", "Info_Codecs").
    TfrmCodecs(TIniConfig& config, const QString& version, const QString& codecs,
               QWidget* parent = nullptr);

    QTreeWidget* ListView1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TIniConfig& config_;
};

}  // namespace pellmora
