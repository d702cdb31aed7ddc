-- Veltrane Cloud: one row of editor and appearance preferences per account.
-- Run it in the Supabase SQL Editor of your project. It is safe to run again: every statement
-- creates what is missing or replaces what it created before.

create table if not exists public.user_preferences (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null unique references auth.users (id) on delete cascade,
  preferences jsonb not null default '{}'::jsonb,
  updated_at timestamptz not null default now()
);

-- Every signed-in user reaches their own row only; anonymous visitors reach nothing.
alter table public.user_preferences enable row level security;

revoke all on table public.user_preferences from anon;
revoke all on table public.user_preferences from authenticated;
grant select, insert, update on table public.user_preferences to authenticated;

drop policy if exists "Users read their own preferences" on public.user_preferences;
create policy "Users read their own preferences"
  on public.user_preferences for select to authenticated
  using ((select auth.uid()) = user_id);

drop policy if exists "Users add their own preferences" on public.user_preferences;
create policy "Users add their own preferences"
  on public.user_preferences for insert to authenticated
  with check ((select auth.uid()) = user_id);

drop policy if exists "Users change their own preferences" on public.user_preferences;
create policy "Users change their own preferences"
  on public.user_preferences for update to authenticated
  using ((select auth.uid()) = user_id)
  with check ((select auth.uid()) = user_id);
