// placeholder, replaced by the engine
#ifndef SONIVEX_MLD_PEAQ_ENGINE_H_
#define SONIVEX_MLD_PEAQ_ENGINE_H_
#endif
