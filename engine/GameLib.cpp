// The world: the list of live entities, the fixed-rate world step and game
// loop, the drawing pass and camera, light propagation and positional sound.
#include "engine/GameLib.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ---- Entity registry ----

// Slot states of _entity_flag.
enum {
	EntitySlot_Listed = 1,
	EntitySlot_Emptied = 0,   // pointer is null
	EntitySlot_Removed = -1,  // destroyed at the next compaction
	EntitySlot_Unref = -2     // dropped at the next compaction, not destroyed
};

// The list, walked by index by every pass below. Whenever _entities_compactate
// is clear, every slot below _n_entities is listed with a non-null pointer.
// While _entities_lock is set, removals change slot states only; additions append.
static Entity** _entity = nullptr;
static int* _entity_flag = nullptr;
static int _n_entities = 0;
static int _n_entities_res = 0;     // capacity of both arrays; never shrinks
static int _entities_lock = 0;
static int _entities_compactate = 0;

void GameLib_AddEntity(Entity* e) {
	if (_n_entities >= _n_entities_res) {
		int res = _n_entities_res ? _n_entities_res * 2 : 32;
		Entity** ents = (Entity**)malloc(sizeof(Entity*) * res);
		int* flags = (int*)malloc(sizeof(int) * res);
		if (!ents || !flags) {
			printf("GameLib_AddEntity: out of memory growing the entity list to %d.\n", res);
			fflush(stdout);
			exit(1);
		}
		if (_n_entities > 0) {
			memcpy(ents, _entity, sizeof(Entity*) * _n_entities);
			memcpy(flags, _entity_flag, sizeof(int) * _n_entities);
		}
		free(_entity);
		free(_entity_flag);
		_entity = ents;
		_entity_flag = flags;
		_n_entities_res = res;
	}
	_entity[_n_entities] = e;
	_entity_flag[_n_entities] = EntitySlot_Listed;
	_n_entities++;

	GameLib_EntityUpdateLight(e);
}

int GameLib_UnrefEntity(Entity* e) {
	int i;
	for (i = 0; i < _n_entities; i++) {
		if (_entity[i] == e) {
			break;
		}
	}
	if (i >= _n_entities) {
		return -1;
	}
	if (_entities_lock) {
		_entity_flag[i] = EntitySlot_Unref;
	} else {
		_entity[i] = nullptr;
		_entity_flag[i] = EntitySlot_Emptied;
	}
	_entities_compactate = 1;

	// A light leaving the world takes its tint off what it lit.
	GameLib_EntityUpdateLight(e);
	return i;
}

int GameLib_DelEntity(Entity* e) {
	int i = GameLib_UnrefEntity(e);
	if (i == -1) {
		return 0;
	}
	if (_entities_lock) {
		_entity_flag[i] = EntitySlot_Removed;
	} else {
		Entity_Destroy(e);
	}
	return 1;
}

void GameLib_Compactate() {
	if (!_entities_compactate) {
		return;
	}
	int j = 0;
	for (int i = 0; i < _n_entities; i++) {
		if (!_entity[i] || _entity_flag[i] == EntitySlot_Unref) {
			continue;
		}
		if (_entity_flag[i] == EntitySlot_Removed) {
			Entity_Destroy(_entity[i]);
			continue;
		}
		if (i > j) {
			_entity[j] = _entity[i];
			_entity_flag[j] = _entity_flag[i];
		}
		j++;
	}
	_n_entities = j;
	_entities_compactate = 0;
	_entities_lock = 0;
}

void GameLib_DelEnts() {
	for (int i = 0; i < _n_entities; i++) {
		if (_entity[i]) {
			Entity_Destroy(_entity[i]);
		}
	}
	_n_entities = 0;
}

void GameLib_ForEachEnt(int (*func)(Entity* e)) {
	// _n_entities is re-read: entities that func adds are visited in their turn.
	for (int i = 0; i < _n_entities; i++) {
		if (!_entity[i]) {
			continue;
		}
		if (!func(_entity[i])) {
			break;
		}
	}
}

void GameLib_BeginEntityWalk() {
	GameLib_Compactate();
	_entities_lock = 1;
}

int GameLib_NumEntities() { return _n_entities; }
int GameLib_EntityCapacity() { return _n_entities_res; }
Entity* GameLib_GetEntity(int i) { return (i >= 0 && i < _n_entities) ? _entity[i] : nullptr; }
int GameLib_EntityState(int i) { return (i >= 0 && i < _n_entities) ? _entity_flag[i] : 0; }
int GameLib_EntitiesLocked() { return _entities_lock; }
int GameLib_EntitiesPending() { return _entities_compactate; }

// ---- Light propagation ----

void GameLib_EntityUpdateLight(Entity* e) {
	if (!(e->flags & EntityFlag_Light)) {
		e->flags |= EntityFlag_UpdateLight;
		return;
	}
	// The square holds the circle the light tints, so everything it reaches is marked.
	// A negative radius gives an empty square and marks nothing.
	float rad = e->light[3];
	vec2 max, min;
	vec2_set(max, e->pos[0] + rad, e->pos[1] + rad);
	vec2_set(min, e->pos[0] - rad, e->pos[1] - rad);
	for (int i = 0; i < _n_entities; i++) {
		Entity* o = _entity[i];
		if (!o) {
			continue;
		}
		if (min[0] <= o->pos[0] && o->pos[0] <= max[0] && min[1] <= o->pos[1] && o->pos[1] <= max[1]) {
			o->flags |= EntityFlag_UpdateLight;
		}
	}
}

void GameLib_EntitySetLight(Entity* e, float r, float g, float b, float rad) {
	if (e->flags & EntityFlag_Light) {
		// Mark with the old reach and the new, so a shrinking light untints what it leaves.
		GameLib_EntityUpdateLight(e);
		Entity_SetLight(e, r, g, b, rad);
		GameLib_EntityUpdateLight(e);
	} else {
		Entity_SetLight(e, r, g, b, rad);
		e->flags |= EntityFlag_UpdateLight;
	}
}

void GameLib_Iluminate() {
	for (int i = 0; i < _n_entities; i++) {
		if (_entity[i]) {
			Entity_Iluminate(_entity[i], _entity, _n_entities);
		}
	}
}

void GameLib_UpdateIlumination() {
	for (int i = 0; i < _n_entities; i++) {
		Entity* e = _entity[i];
		if (e && (e->flags & EntityFlag_UpdateLight)) {
			Entity_Iluminate(e, _entity, _n_entities);
			e->flags &= ~EntityFlag_UpdateLight;
		}
	}
}

// ---- World step and game loop ----

// ---- Drawing and camera ----

// View: top-left corner in world pixels (y down) and size in pixels.
static int _game_pos[2] = {0, 0};
static int _game_size[2] = {0, 0};

// ---- Positional sound ----
