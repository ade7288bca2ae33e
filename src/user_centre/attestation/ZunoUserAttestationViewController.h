#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "model/SKVObject.h"
#include "model/ZunoError.h"
#include "model/ZunoUserAttestation.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "uikit/ZunoPickerView.h"
#include "user_centre/attestation/ZunoAttestationStatusView.h"
#include "user_centre/attestation/ZunoCaptureButton.h"
#include "user_centre/attestation/ZunoUserAttestationModel.h"
#include "user_centre/attestation/ZunoUserAttestationNormalModel.h"

// The real-name identity attestation of the anchor's account. On load it checks that the
// account has a bound phone (else offers the passport site's binding page and checks again when
// the app comes back to the foreground), then the attestation status: under review or passed
// shows the status page, failed shows the reviewer's remark and then the form, not applied
// goes to the form. The form takes the legal name, the SMS code (the countdown button), the ID
// type, the ID number and a front and back photo, and submits them; every answer is shown
// through the shared HUD. There is no retry: after a failed check the anchor leaves.
//
// Presented (isPresent set before the view loads) it gets its own closing bar button and
// leaves by dismissal; pushed on a navigation stack it leaves by popping. Main thread only;
// request answers that arrive after the screen has gone change nothing on it.
//
// The legal name and the ID number are never written to a log.
class ZunoUserAttestationViewController : public ui::ViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate,
                                          public ui::TextFieldDelegate,
                                          public ui::ImagePickerControllerDelegate {
 public:
  using Row = std::variant<ZunoUserAttestationModel, ZunoUserAttestationNormalModel>;
  static constexpr double kLeaveDelay = 0.5;

  ZunoUserAttestationViewController() = default;
  ~ZunoUserAttestationViewController() override;
  std::string className() const override { return "ZunoUserAttestationViewController"; }

  bool isPresent() const { return isPresent_; }
  void setIsPresent(bool present) { isPresent_ = present; }

  void viewDidLoad() override;
  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }

  // The steps of the screen, public for the tests that drive it.
  void checkAttestation();
  void sendCapture(std::function<void(bool sent)> block);
  void showPhotoSourceSheet();
  void choosePhotoSource(ui::ImagePickerSourceType source);
  bool verifyCommitCondition();
  void pressedFinish();
  void pressedGoBack();
  // An ID photo as it is uploaded: JPEG of quality 1.0 (empty when it cannot be encoded).
  static std::string photoJpeg(const gfx::Image& image);
  // The ID-type names of the list's "data": the entries under "0", "1", ... up to the first
  // missing key, each as text.
  static std::vector<std::string> cardNames(const SKVObject& data);

  const ZunoUserAttestation& attestation() const { return attestation_; }
  const std::vector<std::vector<Row>>& dataArray() const { return dataArray_; }
  std::shared_ptr<ui::TableView> tableView() const { return tableView_; }
  std::shared_ptr<ui::Button> footerButton() const { return footerButton_; }
  std::shared_ptr<ZunoPickerView> pickerView() const { return pickerView_; }
  std::shared_ptr<ZunoAttestationStatusView> statusView() const { return statusView_.lock(); }
  bool isGotoSecurity() const { return isGotoSecurity_; }

  // ui::TableViewDataSource / ui::TableViewDelegate
  int64_t numberOfSections(ui::TableView& table) override;
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  std::optional<double> heightForHeader(ui::TableView& table, int64_t section) override;
  std::optional<double> heightForFooter(ui::TableView& table, int64_t section) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

  // ui::TextFieldDelegate of the form's fields: Return in any of them does what "提交" does
  // once the form is whole with the field's text, and keeps the typing otherwise.
  bool textFieldShouldReturn(ui::TextField& field) override;

  // What the form holds besides its fields' typing: the texts it took, the card type and the
  // photos picked.
  bool holdsInput() const override;

  // ui::ImagePickerControllerDelegate
  void didFinishPicking(ui::ImagePickerController& picker,
                        const ui::ImagePickerResult& result) override;
  void didCancel(ui::ImagePickerController& picker) override;

 private:
  std::shared_ptr<ZunoUserAttestationViewController> self();
  void setup();
  void addNotification();
  void openHtmlWithURL(const std::string& url);
  void showTips(std::vector<std::string> titles,
                std::string message,
                std::function<void()> cancel,
                std::function<void()> option,
                bool checkStatus);
  void showStatusPage(int64_t status);
  void statusArrived(int64_t status, const std::string& remark);
  void updateCardList();
  void setupData();
  // Rebuilds dataArray_ from the form state, without reloading the table.
  void buildRows();
  const Row* itemForIndexPath(ui::IndexPath indexPath) const;
  void ensureTable();
  std::shared_ptr<ui::View> tableFooterView();
  // The field of a form cell on screen that `object` names, or null.
  std::shared_ptr<ui::TextField> shownFormField(const void* object) const;
  void textBeganEditing(const base::Notification& notification);
  void textEndedEditing(const base::Notification& notification);
  // The form takes the text of one of its fields.
  void storeFieldText(const ui::TextField& field);
  void uploadPhoto(gfx::ImagePtr image);
  void showError(const ZunoErrorPtr& error);

  bool isPresent_ = false;
  bool isGotoSecurity_ = false;
  // The form is on its way: "提交" and Return send no second one until it is answered.
  bool submitting_ = false;
  std::shared_ptr<ui::TableView> tableView_;
  std::vector<std::vector<Row>> dataArray_;
  ZunoUserAttestation attestation_;
  std::weak_ptr<ui::Button> tempSelectedImageBtn_;
  // The form's field being edited: its cell may leave the table before its editing ends.
  std::weak_ptr<ui::TextField> editingField_;
  std::shared_ptr<ZunoPickerView> pickerView_;
  std::shared_ptr<ui::Button> footerButton_;
  std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
  std::weak_ptr<ZunoAttestationStatusView> statusView_;
  ui::ImagePickerSourceType pickerSource_ = ui::ImagePickerSourceType::PhotoLibrary;
  base::ObserverToken beginObserver_;
  base::ObserverToken endObserver_;
  base::ObserverToken foregroundObserver_;
};
