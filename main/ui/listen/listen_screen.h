// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui/shell/app_context.h"

class ListenColumnLayout;
class ListenDock;
class ListenHero;
class QuietBandHelper;
class ReplayBanner;
class SpectrumCard;

// The tuning screen: replay banner, frequency hero, quiet-band helper, the spectrum card that
// takes the rest of the height, and the control dock. Anywhere in its window, Space presses the
// power button (unless a text field, or a control reached from the keyboard, takes it) and Ctrl+L
// opens typed entry.
class ListenScreen : public QWidget {
    Q_OBJECT

public:
    ListenScreen(const AppContext& context, QWidget* parent = nullptr);

    ReplayBanner* banner() const { return m_banner; }
    ListenHero* hero() const { return m_hero; }
    QuietBandHelper* helper() const { return m_helper; }
    SpectrumCard* card() const { return m_card; }
    ListenDock* dock() const { return m_dock; }
    ListenColumnLayout* column() const { return m_column; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshSections();

    AppContext m_context;
    ListenColumnLayout* m_column;
    ReplayBanner* m_banner;
    ListenHero* m_hero;
    QuietBandHelper* m_helper;
    SpectrumCard* m_card;
    ListenDock* m_dock;
};
