#pragma once
// The screen loader: switches the device's display to any module and page, captures its LCD
// as a picture, shows it at double size, copies it to the clipboard and saves it as a bitmap.

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace veltrana {

class DeviceLink;

// Lit pixels of the device's LCD.
inline const QColor kScreenOrange{255, 144, 0};

// Clears `oPB` to `back` and paints every lit pixel ("1") of the pixel rows in orange: row b,
// character i is the point (i, b). Rows and characters outside the image are left out.
void DEQPaintScreen(const QStringList& abinary, QImage& oPB, const QColor& back);

class Form_SCREEN : public QWidget {
    Q_OBJECT
public:
    // The whole LCD, one image pixel per screen pixel.
    static constexpr int kScreenWidth = 322;
    static constexpr int kScreenHeight = 80;

    explicit Form_SCREEN(DeviceLink& link, QWidget* parent = nullptr);

    // The one-to-one picture of the last read (unlit before the first).
    const QImage& screenImage() const { return screen_; }

private:
    void ComboScreen_Click(int row);
    void fillPageList();
    void ComboPage_Click(int row);
    void ButtonGet_Click();
    void ButtonSave_Click();
    void ButtonClip_Click();
    void CheckOT_Click(bool checked);
    void showScreen();

    DeviceLink& link_;
    QColor back_;
    QImage screen_;
    QLabel* Picture1;
    QLabel* Picture2;
    QComboBox* ComboScreen;
    QComboBox* ComboPage;
    QPushButton* ButtonGet;
    QPushButton* ButtonSave;
    QPushButton* ButtonClip;
    QCheckBox* CheckOT;
    int pageModule_ = -1;  // the module whose pages ComboPage lists
};

}  // namespace veltrana
