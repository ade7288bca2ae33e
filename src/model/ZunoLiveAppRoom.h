/*
 * Model for one live room as mapped from a reply. describeFields hands every member to the field
 * list `f`: all but one go through ZUNO_FIELD, and `ignoregift` is registered by hand with an
 * explicit key. The nested lists and `meta` are shared pointers to other models, so mapping a room
 * also maps its gifts, top list, recommended rooms, ignored gifts and meta.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/ZunoBaseModel.h"
#include "model/ZunoLiveGift.h"
#include "model/ZunoLiveIgnoreGift.h"
#include "model/ZunoLiveMeta.h"
#include "model/ZunoLiveRecRoom.h"
#include "model/ZunoTopType.h"

// The tab panel's room model: the "data" of "AppRoom/index".
class ZunoLiveAppRoom : public ZunoBaseModel {
 public:
  int64_t room_id = 0;
  std::string title;
  std::string cover;
  int64_t mid = 0;
  std::string uname;
  std::string face;
  std::string m_face;
  int64_t background_id = 0;
  int64_t attention = 0;
  int64_t is_attention = 0;
  int64_t online = 0;
  int64_t create = 0;
  std::string create_at;
  int64_t sch_id = 0;
  std::string status;
  std::string cmt;
  int64_t cmt_port = 0;
  int64_t cmt_port_goim = 0;
  int64_t isvip = 0;
  int64_t opentime = 0;
  std::string prepare;
  int64_t isadmin = 0;
  int64_t master_level = 0;
  int64_t master_level_color = 0;
  std::vector<std::shared_ptr<ZunoLiveGift>> roomgifts;
  std::vector<std::shared_ptr<ZunoTopType>> toplist;
  std::vector<std::shared_ptr<ZunoLiveRecRoom>> recommend;
  std::vector<std::shared_ptr<ZunoLiveIgnoreGift>> ignoregift;
  std::shared_ptr<ZunoLiveMeta> meta;

  // The registration order here follows the member order above, so a new member needs its own line
  // here as well as its declaration.
  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, room_id);
    ZUNO_FIELD(f, title);
    ZUNO_FIELD(f, cover);
    ZUNO_FIELD(f, mid);
    ZUNO_FIELD(f, uname);
    ZUNO_FIELD(f, face);
    ZUNO_FIELD(f, m_face);
    ZUNO_FIELD(f, background_id);
    ZUNO_FIELD(f, attention);
    ZUNO_FIELD(f, is_attention);
    ZUNO_FIELD(f, online);
    ZUNO_FIELD(f, create);
    ZUNO_FIELD(f, create_at);
    ZUNO_FIELD(f, sch_id);
    ZUNO_FIELD(f, status);
    ZUNO_FIELD(f, cmt);
    ZUNO_FIELD(f, cmt_port);
    ZUNO_FIELD(f, cmt_port_goim);
    ZUNO_FIELD(f, isvip);
    ZUNO_FIELD(f, opentime);
    ZUNO_FIELD(f, prepare);
    ZUNO_FIELD(f, isadmin);
    ZUNO_FIELD(f, master_level);
    ZUNO_FIELD(f, master_level_color);
    ZUNO_FIELD(f, roomgifts);
    ZUNO_FIELD(f, toplist);
    ZUNO_FIELD(f, recommend);
    // Registered by hand because the key the model answers to, "ignore_gift", differs from the
    // member name `ignoregift`.
    f.field("ignore_gift", ignoregift);
    ZUNO_FIELD(f, meta);
  }
};
