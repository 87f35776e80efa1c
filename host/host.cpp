#include "host/host.h"

#include "driving/game_manager.h"
#include "driving/parking.h"
#include "driving/ui_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/bullet_world.h"
#include "kit/adverts/advert_log.h"
#include "scenes/registry.h"
#include "state/adverts.h"
#include "state/flags.h"

namespace host {

namespace {
// A new game's log echoes as the one in use did (tests keep it quiet), or everything when verbose.
eng::Log make_log(bool verbose) {
  eng::Log l;
  l.set_echo(verbose ? eng::Log::Echo::All : eng::Log::instance().echo());
  return l;
}
}  // namespace

Host::Host(Options opts)
    : log_(make_log(opts.verbose)), log_scope_(log_), store_(std::move(opts.store)), adverts_(opts.adverts) {
  if (!store_) store_ = std::make_unique<eng::MemoryStore>();
  eng::Services s;
  s.store = store_.get();
  s.input = &input_;
  s.audio = &audio_;
  s.device = &device_;
  physics_ = std::make_unique<eng::BulletWorld>();
  s.physics = physics_.get();
  runtime_ = std::make_unique<eng::Runtime>(s);
  kit::set_adverts_allowed(*runtime_, adverts_);  // --no-adverts: calls recorded, nothing shown
  state::force_unasked_adverts(*runtime_, opts.unasked_adverts);
  // Scene changes are the moments the store may do slow housekeeping.
  runtime_->set_scene_changed_hook([this](const std::string&) { store_->checkpoint(); });
  scenes::register_all(*runtime_);
  if (opts.extra_scenes) opts.extra_scenes(*runtime_);
}

Host::~Host() {
  runtime_.reset();
  physics_.reset();
}

bool Host::start(const std::string& scene) {
  if (!runtime_->has_scene(scene)) return false;
  if (!runtime_->load_scene(scene)) return false;
  runtime_->apply_pending_load();
  return true;
}

void Host::run_frames(int n, double dt) {
  for (int i = 0; i < n; ++i) {
    runtime_->frame(dt);
    if (after_frame_) after_frame_();
  }
}

void Host::shutdown() { store_->checkpoint(); }

void Host::set_audio_backend(std::unique_ptr<eng::AudioBackend> backend) {
  audio_.set_backend(backend.get());
  audio_backend_ = std::move(backend);
}

namespace {
bool shown(const eng::Node* panel) { return panel && panel->active_in_hierarchy(); }
}  // namespace

bool drive_in_play(eng::Runtime& rt) {
  const state::Flags& f = state::flags(rt);
  if (f.isPause || f.gameOver || f.isComplete) return false;
  eng::Node* ui_node = rt.find("UIManager");
  const auto* ui = ui_node ? ui_node->get<driving::UIController>() : nullptr;
  if (!ui || !ui->active_and_enabled()) return false;
  // The crash panel, and the failure it leads to, stay up once the damage reached its limit.
  if (ui->isCrash || shown(ui->CrashPanel) || shown(ui->Loading)) return false;
  for (const driving::Parking* bay : rt.find_all<driving::Parking>())
    if (bay->isUp) return false;  // held to the end: the completion is under way
  if (eng::Node* gm_node = rt.find("GameManager"))
    if (const auto* gm = gm_node->get<driving::gameManager>())
      if (gm->isMissionCompleted || shown(gm->MissionCompletePanel) || shown(gm->MissionFailedPanel)) return false;
  return true;
}

void pause_on_focus_loss(eng::Runtime& rt) {
  if (!drive_in_play(rt)) return;
  if (eng::Node* ui = rt.find("UIManager")) rt.send(*ui, "Pause", {}, eng::Receiver::Optional);
}

}  // namespace host
