#pragma once
// The vehicle stores: `StoreManager` (jeep), `StoreManagerBus` (bus) and
// `StoreManagerRikshaw` (auto-rickshaw). One design: a showroom of paint
// schemes browsed one at a time, each with its price and three rating bars,
// bought with "Cash" and equipped under the vehicle type's equipped-paint
// key. The three classes share one implementation (VehicleStore) and differ
// only by a row of StoreKind: the vehicle type, its bought-paint prefix and
// equipped-paint key (from the key catalogue), and whether opening the store
// on the desktop editor platform sets the cash for development runs.
//
// Controls after each step ("=" unchanged):
//
//   after                        buy     select  selected  Play    ConfirmBuy  NECMessage
//   enable, shown owned          hidden  shown   =         hidden  =           =
//   enable, shown not owned      =       =       =         hidden  =           =
//   browse to owned, equipped    hidden  shown   =         =       =           =
//   browse to owned, other       hidden  shown   hidden    hidden  =           =
//   browse to not owned          shown   hidden  hidden    hidden  =           =
//   Buy, cash >= price           =       =       =         =       shown       =
//   Buy, cash < price            =       =       =         =       =           shown
//   Yes                          hidden  shown   hidden    =       hidden      =
//   No                           =       =       =         =       hidden      =
//   OKButton                     =       =       =         =       =           hidden
//   Select, owned                hidden  hidden  shown     shown   =           =
//   Select, not owned            hidden  hidden  shown     =       =           =
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/model.h"
#include "engine/ui/widgets.h"

namespace kit {
class LoadingScreen;
}

namespace frontend {

// One paint scheme of a store, filled in the scene.
struct SchemeRecord {
  float EngineRPM = 0;  // rating 0..100, bar 0
  float Speed = 0;  // rating 0..100, bar 1
  float Stability = 0;  // rating 0..100, bar 2
  float Brakes = 0;  // not shown
  std::int32_t Price = 0;
  eng::vec3 itemPos{0};  // world position of the scheme's model in the showroom
};
// Each store keeps its schemes in a record type of its own.
struct ModelCharacteristics : SchemeRecord {};
struct ModelCharacteristicsBus : SchemeRecord {};
struct ModelCharacteristicsRikshaw : SchemeRecord {};

// What sets one store of the family apart from the others.
struct StoreKind {
  std::int32_t vehicle;  // vehicle type index
  bool editor_cash;  // on the desktop editor platform, every enable sets "Cash" to kEditorCash
};
inline constexpr StoreKind kJeepStore{1, false};
inline constexpr StoreKind kBusStore{2, false};
inline constexpr StoreKind kRikshawStore{0, true};

class VehicleStore : public eng::Component {
 public:
  static constexpr std::int32_t kReward = 1000;  // cash for a watched rewarded video
  static constexpr std::int32_t kEditorCash = 10000;  // development runs in the editor
  static constexpr float kCameraDistance = 15.0f;  // the camera stands this far behind the shown model
  static constexpr float kCameraRate = 5.0f;  // camera easing: lerp by frame time x this

  eng::Node* videoButton = nullptr;
  eng::Node* buyButton = nullptr;
  eng::Node* selectButton = nullptr;
  eng::Node* selectedButton = nullptr;
  eng::Node* NECMessage = nullptr;
  eng::Node* ConfirmBuy = nullptr;
  eng::Node* nextButton = nullptr;
  eng::Node* previousButton = nullptr;
  eng::Camera* StoreCamera = nullptr;
  eng::vec3 cameraOffset{0, 1, 0};
  kit::LoadingScreen* Loading = nullptr;  // wired; the store itself never loads anything
  bool isVideo = false;
  std::int32_t arrayIndex = 0;
  std::int32_t ItemPrice = 0;
  std::int32_t Items = 0;  // number of schemes; equals the number of records
  eng::Text* PriceText = nullptr;
  eng::Text* totalCashText = nullptr;
  std::vector<eng::FillImage*> specsSlider;  // 0 EngineRPM, 1 Speed, 2 Stability
  eng::AudioSource* BtnClickSound = nullptr;
  eng::Button* Play = nullptr;

  void on_enable() override;  // enable refresh
  void on_update() override;  // bar and camera easing

  void Next();
  void Previous();
  void Buy();
  void Yes();
  void No();
  void OKButton();
  void Select();
  void WatchVideo();
  void adReward();
  void BtnSoundControl();

  std::span<const eng::Operation> operations() const override;

  const StoreKind& kind() const { return kind_; }
  // The scheme record at i, or null outside the records.
  virtual const SchemeRecord* scheme(std::int32_t i) const = 0;
  virtual std::size_t scheme_count() const = 0;

  // lerp(a, b, t) = a + (b - a) * t with t kept within 0..1.
  static float lerp01(float a, float b, float t);

 protected:
  explicit VehicleStore(const StoreKind& kind) : kind_(kind) {}

 private:
  bool Click(const char* op);
  bool Set(const char* op, const char* field, eng::Node* n, bool on);
  bool SetPlay(const char* op, bool on);
  bool ShowCash(const char* op);
  bool ShowPrice(const char* op, const SchemeRecord& r);
  bool Owned(std::int32_t i) const;
  bool BrowseControls(const char* op);
  void SchemeRefresh(const char* op);
  const SchemeRecord* Shown(const char* op);

  StoreKind kind_;
  bool easing_warned_ = false;
  static constexpr std::string_view placementID = "rewardedVideo";
};

// The store of one record type: the records and the kind row.
template <class Record>
class VehicleStoreOf : public VehicleStore {
 public:
  std::vector<Record> ModelSpecs;  // in browsing order
  const SchemeRecord* scheme(std::int32_t i) const override {
    return i >= 0 && static_cast<std::size_t>(i) < ModelSpecs.size() ? &ModelSpecs[static_cast<std::size_t>(i)]
                                                                     : nullptr;
  }
  std::size_t scheme_count() const override { return ModelSpecs.size(); }

 protected:
  using VehicleStore::VehicleStore;
};

class StoreManager final : public VehicleStoreOf<ModelCharacteristics> {
 public:
  StoreManager() : VehicleStoreOf(kJeepStore) {}
};
class StoreManagerBus final : public VehicleStoreOf<ModelCharacteristicsBus> {
 public:
  StoreManagerBus() : VehicleStoreOf(kBusStore) {}
};
class StoreManagerRikshaw final : public VehicleStoreOf<ModelCharacteristicsRikshaw> {
 public:
  StoreManagerRikshaw() : VehicleStoreOf(kRikshawStore) {}
};

}  // namespace frontend
