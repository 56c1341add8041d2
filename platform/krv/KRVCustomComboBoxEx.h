#pragma once
// Drop-down list for grid cells: drawn without a frame on request, and
// reporting a closed list that chose nothing as onSetCurrentIndex, so an
// owner can end the edit either way.
#include "KRVCustomComboBox.h"

class KRVCustomComboBoxEx : public KRVCustomComboBox
{
    Q_OBJECT
public:
    explicit KRVCustomComboBoxEx(QWidget *parent = nullptr);

    void setHasBorder(bool on);
    bool hasBorder() const { return m_hasBorder; }

    void showPopup() override;
    void hidePopup() override;

signals:
    // The list closed without an entry chosen; index is the current one.
    void onSetCurrentIndex(int index);

private:
    bool m_hasBorder = true;
    bool m_popupOpen = false;
    bool m_chosen = false;
};
